#include "shell/request_pump.h"

#include "dialogs/busy_flag.h"
#include "shell/posted_message.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Request = RequestPump::Request;

// A pump whose served requests, with the command line in force, are recorded.
class RequestPumpTest : public ::testing::Test {
 protected:
  void TearDown() override { SetBusy(false); }

  RequestPump pump{[this](Request r) { served.emplace_back(r, pump.CommandLine()); },
                   [this] { return stored; }};
  QString stored = QStringLiteral("/Import stored.ini");
  std::vector<std::pair<Request, QString>> served;
};

TEST_F(RequestPumpTest, WhileBusyEachKindIsMarkedOnceAndServedInFixedOrder) {
  pump.SetCommandLine(QStringLiteral("own"));
  SetBusy(true);
  pump.Receive(Request::ListImport, 0);
  pump.Receive(Request::EarlierImport, 0);
  pump.Receive(Request::Scan, 1);  // a scan reads no command line
  pump.Receive(Request::ListImport, 0);
  EXPECT_TRUE(served.empty());
  EXPECT_EQ(pump.CommandLine(), "own");
  pump.Receive(Request::ListImport, 1);  // the repeated start's command line
  EXPECT_EQ(pump.CommandLine(), "/Import stored.ini");

  pump.Run();
  EXPECT_FALSE(IsBusy());
  const std::vector<std::pair<Request, QString>> expected = {{Request::Scan, "/Import stored.ini"},
                                                             {Request::EarlierImport, "/Import stored.ini"},
                                                             {Request::ListImport, "/Import stored.ini"}};
  EXPECT_EQ(served, expected);
  pump.Run();  // nothing left
  EXPECT_EQ(served.size(), 3u);
}

// A request that arrives while another is served waits for the pump that
// runs, which serves it before it stops.
TEST_F(RequestPumpTest, ARequestArrivingDuringServiceIsServedByTheSameRun) {
  std::vector<Request> order;
  std::vector<bool> busyWhileServed;
  RequestPump nested([&](Request r) {
    order.push_back(r);
    busyWhileServed.push_back(IsBusy());
    if (r == Request::ListImport) nested.Receive(Request::Scan, 0);
  });
  std::vector<Request> received;
  QObject::connect(&nested, &RequestPump::requestReceived,
                   [&](Request r, std::intptr_t) { received.push_back(r); });
  nested.Receive(Request::ListImport, 0);
  EXPECT_EQ(order, (std::vector<Request>{Request::ListImport, Request::Scan}));
  EXPECT_EQ(received, (std::vector<Request>{Request::ListImport, Request::Scan}));
  EXPECT_EQ(busyWhileServed, (std::vector<bool>{true, true}));
  EXPECT_FALSE(IsBusy());
}

TEST_F(RequestPumpTest, OnlyTheThreeRequestMessagesAreRequests) {
  for (Request r : {Request::Scan, Request::EarlierImport, Request::ListImport})
    EXPECT_EQ(RequestPump::RequestOf(RequestPump::MessageOf(r)), r);
  for (QEvent::Type other : {kScannerPageMessage, kRestoreAfterStartMessage, kSwitchDesktopMessage, PostedCommand::kType})
    EXPECT_FALSE(RequestPump::RequestOf(other).has_value());
}

}  // namespace

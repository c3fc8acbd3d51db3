#include "shell/request_pump.h"

#include "dialogs/busy_flag.h"
#include "platform/user_interaction.h"
#include "shell/posted_message.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>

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
  pump.Receive(Request::DropFolderLeftovers, 0);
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
                                                             {Request::ListImport, "/Import stored.ini"},
                                                             {Request::DropFolderLeftovers, "/Import stored.ini"}};
  EXPECT_EQ(served, expected);
  pump.Run();  // nothing left
  EXPECT_EQ(served.size(), 4u);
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

// A session that ends while a request is served (its box up, say) starts
// nothing that arrived meanwhile.
TEST_F(RequestPumpTest, NothingThatWaitedStartsOnceTheSessionEnds) {
  std::vector<Request> order;
  RequestPump ending([&](Request r) {
    order.push_back(r);
    if (order.size() > 1) return;
    ending.Receive(Request::ListImport, 0);
    platform::setSessionEnding(true);
  });
  ending.Receive(Request::DropFolderLeftovers, 0);
  platform::setSessionEnding(false);
  EXPECT_EQ(order, std::vector<Request>{Request::DropFolderLeftovers});
  EXPECT_FALSE(IsBusy());
}

// What holds the window decides: a list import waits for every hold; a
// scan waits for long work alone and is dropped over the viewer or inside a
// modal operation.
TEST_F(RequestPumpTest, EachHoldKeepsARequestWaitingAndDropsAScanWhereItIsNotWanted) {
  using Hold = RequestPump::Hold;
  struct Case {
    Hold hold;
    bool scanKept;
  };
  for (const Case c : {Case{Hold::Viewer, false}, Case{Hold::Busy, true}, Case{Hold::Modal, false},
                       Case{Hold::Editing, true}}) {
    SCOPED_TRACE(static_cast<int>(c.hold));
    Hold hold = c.hold;
    std::vector<Request> order;
    RequestPump held([&](Request r) { order.push_back(r); }, [] { return QString(); }, [&] { return hold; });
    held.Receive(Request::ListImport, 0);
    held.Receive(Request::Scan, 0);
    EXPECT_TRUE(order.empty());
    hold = Hold::None;
    held.Run();
    EXPECT_EQ(order, c.scanKept ? (std::vector<Request>{Request::Scan, Request::ListImport})
                                : std::vector<Request>{Request::ListImport});
  }
}

// The end of long work clears the busy flag but serves only a free window;
// what waited is served when the window's loop goes idle with nothing held.
TEST_F(RequestPumpTest, WhatWaitsIsServedWhenTheLoopGoesIdleWithTheWindowFree) {
  using Hold = RequestPump::Hold;
  Hold hold = Hold::Modal;
  std::vector<Request> order;
  RequestPump held([&](Request r) { order.push_back(r); }, [] { return QString(); }, [&] { return hold; });
  SetBusy(true);
  held.Receive(Request::ListImport, 0);
  held.Run();
  EXPECT_FALSE(IsBusy());
  const auto idle = [] {
    emit QAbstractEventDispatcher::instance()->aboutToBlock();
    QCoreApplication::sendPostedEvents();
  };
  idle();
  EXPECT_TRUE(order.empty());
  hold = Hold::None;
  idle();
  EXPECT_EQ(order, std::vector<Request>{Request::ListImport});
  idle();
  EXPECT_EQ(order.size(), 1u);
}

TEST_F(RequestPumpTest, OnlyTheThreeRequestMessagesAreRequests) {
  for (Request r : {Request::Scan, Request::EarlierImport, Request::ListImport})
    EXPECT_EQ(RequestPump::RequestOf(RequestPump::MessageOf(r)), r);
  for (QEvent::Type other : {kScannerPageMessage, kRestoreAfterStartMessage, kSwitchDesktopMessage, PostedCommand::kType})
    EXPECT_FALSE(RequestPump::RequestOf(other).has_value());
}

}  // namespace

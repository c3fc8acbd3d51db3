/*
 * Moves a KankyoSettings block to and from a QSettings profile by walking one table that pairs key
 * names with pointers to the members they fill. Loading resets the block, reads the table and then
 * works out the values that depend on what was read; saving walks the same table. The print
 * patterns and the import settings are derived from the block, so a later change to
 * KankyoPrintUserSelect or KankyoPrintFileExt reaches printPatterns only when BuildPrintPatterns
 * is run again.
 */
#include "document/kankyo_settings.h"

#include "document/app_profile.h"

#include "catalogue/sjis_text.h"

#include <QGuiApplication>
#include <QPalette>

#include <string>
#include <variant>
#include <vector>

namespace {

using Member = std::variant<int KankyoSettings::*, QString KankyoSettings::*>;

// The type held by the variant decides whether a key is read and written as a number or as text. A
// member without a row in the table keeps its default on loading and is not saved.
struct Key {
  const char* name;
  Member member;
};

// In the order in which the keys are read and written.
const Key kKeys[] = {
    {"KankyoAutoCmp1", &KankyoSettings::KankyoAutoCmp1},
    {"KankyoAutoCmp2", &KankyoSettings::KankyoAutoCmp2},
    {"KankyoAutoCmp3", &KankyoSettings::KankyoAutoCmp3},
    {"KankyoAutoCmp4", &KankyoSettings::KankyoAutoCmp4},
    {"KankyoBmpRes", &KankyoSettings::KankyoBmpRes},
    {"KankyoScanNameBase", &KankyoSettings::KankyoScanNameBase},
    {"KankyoScanNameDate", &KankyoSettings::KankyoScanNameDate},
    {"KankyoScanNameTime", &KankyoSettings::KankyoScanNameTime},
    {"KankyoScanDeskew", &KankyoSettings::KankyoScanDeskew},
    {"KankyoScanDespeckle", &KankyoSettings::KankyoScanDespeckle},
    {"KankyoScanSpin", &KankyoSettings::KankyoScanSpin},
    {"KankyoScanSpinR", &KankyoSettings::KankyoScanSpinR},
    {"KankyoScanInvert", &KankyoSettings::KankyoScanInvert},
    {"KankyoPrintSpaceX", &KankyoSettings::KankyoPrintSpaceX},
    {"KankyoPrintSpaceY", &KankyoSettings::KankyoPrintSpaceY},
    {"KankyoPrintRotate", &KankyoSettings::KankyoPrintRotate},
    {"KankyoPrintImage", &KankyoSettings::KankyoPrintImage},
    {"KankyoPrintUserSelect", &KankyoSettings::KankyoPrintUserSelect},
    {"KankyoPrintFileExt", &KankyoSettings::KankyoPrintFileExt},
    {"KankyoShowExtMode", &KankyoSettings::KankyoShowExtMode},
    {"KankyoShowFolderMax2000", &KankyoSettings::KankyoShowFolderMax2000},
    {"KankyoShowFontSize", &KankyoSettings::KankyoShowFontSize},
    {"KankyoShowExpand", &KankyoSettings::KankyoShowExpand},
    {"KankyoOCRLanguage", &KankyoSettings::KankyoOCRLanguage},
    {"KankyoOCRProgram", &KankyoSettings::KankyoOCRProgram},
    {"KankyoOCRStringType", &KankyoSettings::KankyoOCRStringType},
    {"KankyoToriaezuDateType", &KankyoSettings::KankyoToriaezuDateType},
    {"KankyoToriaezuDateRange", &KankyoSettings::KankyoToriaezuDateRange},
    {"KankyoToriaezuScheduleFlg", &KankyoSettings::KankyoToriaezuScheduleFlg},
    {"KankyoToriaezuScheduleDate", &KankyoSettings::KankyoToriaezuScheduleDate},
    {"KankyoViewerConfirm", &KankyoSettings::KankyoViewerConfirm},
    {"KankyoViewerGoFromSearch", &KankyoSettings::KankyoViewerGoFromSearch},
    {"KankyoColorBackColor", &KankyoSettings::KankyoColorBackColor},
    {"KankyoColorItemColor", &KankyoSettings::KankyoColorItemColor},
};

constexpr int kMaxPatterns = 16;
// Counts the whole pattern with its "*.", which leaves at most eight characters for the extension.
constexpr int kMaxPatternChars = 10;

}  // namespace

QStringList BuildPrintPatterns(int userSelect, const QString& fileExt) {
  QStringList patterns;
  if (!userSelect) return patterns;
  int count = 0;
  std::vector<std::string> tokens;
  // The tokens taken before any fault of the list: at most 16.
  ParseTokenList(fileExt.toStdString(), count, &tokens, kMaxPatterns, kMaxPatternChars + 1, kMaxPatternChars, 0);
  for (int i = 0; i < count; ++i) {
    QString token = QString::fromStdString(tokens[static_cast<std::size_t>(i)]);
    // "doc", ".doc" and "*.doc" all become "*.doc".
    if (!token.startsWith(QLatin1String("*.")))
      token.prepend(token.startsWith(QLatin1Char('.')) ? QStringLiteral("*") : QStringLiteral("*."));
    const QString rest = token.mid(2);
    // The length is tested after the prefix went on: a bare nine-letter extension grows to 11
    // characters and is refused. A size of 2 is "*." with no extension, and a further star or dot
    // refuses "*.*" and "*.tar.gz".
    if (token.size() > kMaxPatternChars || token.size() == 2 || rest.contains(QLatin1Char('*')) ||
        rest.contains(QLatin1Char('.')))
      return {};
    patterns.push_back(token);
  }
  return patterns;
}

int SystemFaceColor() {
  // The palette belongs to the GUI application, which must exist by now. Red lands in the lowest
  // byte: red 0xD4, green 0xD0 and blue 0xC8 give 0x00C8D0D4.
  const QColor c = QGuiApplication::palette().color(QPalette::Button);
  return c.red() | (c.green() << 8) | (c.blue() << 16);
}

void KankyoSettings::LoadSettings(QSettings& profile, int faceColor) {
  *this = KankyoSettings{};  // a missing key reads as its default
  for (const Key& key : kKeys) {
    const QString name = BrowserKey(QLatin1String(key.name));
    // The variant holds a pointer to member and get_if returns a pointer to that, hence the two
    // stars when the member is reached.
    if (auto* i = std::get_if<int KankyoSettings::*>(&key.member)) {
      bool ok = false;
      const int value = profile.value(name).toInt(&ok);
      // A missing or unreadable value gives the default, which the member holds.
      if (ok) this->**i = value;
    } else {
      auto s = std::get<QString KankyoSettings::*>(key.member);
      this->*s = profile.value(name, this->*s).toString();
    }
  }
  // Must follow the loop, since it needs both print keys as read.
  printPatterns = BuildPrintPatterns(KankyoPrintUserSelect, KankyoPrintFileExt);
  // A value outside 10 to 2000 falls back to 2000 and is not moved to the nearer bound: 9 gives
  // 2000, while 10 stays.
  if (KankyoShowFolderMax2000 < 10 || KankyoShowFolderMax2000 > kDefaultFolderMax)
    KankyoShowFolderMax2000 = kDefaultFolderMax;
  // -1 stands for "no colour chosen", whether it was stored or is the default. Afterwards the
  // member holds a real colour, which is what SaveSettings writes.
  if (KankyoColorItemColor == -1) KankyoColorItemColor = faceColor;
}

void KankyoSettings::SaveSettings(QSettings& profile) const {
  // printPatterns has no row in the table and so is not stored; loading rebuilds it from its two
  // keys.
  for (const Key& key : kKeys) {
    const QString name = BrowserKey(QLatin1String(key.name));
    if (auto* i = std::get_if<int KankyoSettings::*>(&key.member))
      profile.setValue(name, this->**i);
    else
      profile.setValue(name, this->*std::get<QString KankyoSettings::*>(key.member));
  }
}

ImportSettings ImportSettingsOf(const KankyoSettings& k) {
  ImportSettings s;
  s.folderMax = k.KankyoShowFolderMax2000;
  s.storage.bmpResolution = k.KankyoBmpRes;
  // The keys count from 1 and the array from 0, so KankyoAutoCmp1 goes to element 0.
  s.storage.autoCompression[0] = k.KankyoAutoCmp1;
  s.storage.autoCompression[1] = k.KankyoAutoCmp2;
  s.storage.autoCompression[2] = k.KankyoAutoCmp3;
  s.storage.autoCompression[3] = k.KankyoAutoCmp4;
  s.corrections.spin = k.KankyoScanSpin;
  s.corrections.spinR = k.KankyoScanSpinR;
  s.corrections.invert = k.KankyoScanInvert;
  s.corrections.despeckle = k.KankyoScanDespeckle;
  s.corrections.deskew = k.KankyoScanDeskew;
  return s;
}

#pragma once
// The small dialogs of the import road.
//
//   CDlgImport          the import file dialog: several files, refused when
//                       more are chosen than the folder can still take
//   ExtensionFilterDlg  "拡張子の指定": builds a list of file patterns
//
// The web page's thumbnail of an import is drawn without a dialog
// (html_page_drawing.h).

#include <QDialog>
#include <QFileDialog>
#include <QStringList>

#include <string>
#include <vector>

class QListWidget;
class QPushButton;

class CDlgImport : public QFileDialog {
  Q_OBJECT
 public:
  // allowed: how many more files the folder can take.
  CDlgImport(QWidget* parent, int allowed);
  int allowed() const { return allowed_; }
  // The file-name check: true when the selection may be taken; otherwise
  // the user is told the allowed number and the dialog stays open.
  bool CheckSelection(const QStringList& files) const;
  // The filters of the import command: all files, images only, text, Word,
  // Excel and the word processor's documents.
  static QStringList Filters();

 protected:
  void accept() override;

 private:
  int allowed_;
};

class ExtensionFilterDlg : public QDialog {
  Q_OBJECT
 public:
  struct Pattern {
    const char* label;
    const char* pattern;
  };
  // The pattern table: the first eight rows for any file, the last three
  // for text documents only.
  static const std::vector<Pattern>& PatternTable();
  static constexpr int kTextRunStart = 8;

  // mode 1: the candidates are the rows of the pattern table (from
  // firstRow up to lastRow, exclusive); otherwise candidates are texts.
  explicit ExtensionFilterDlg(QWidget* parent = nullptr, int mode = 1, int firstRow = 0, int lastRow = kTextRunStart);
  void SetResult(const QString& text);
  QString Result() const { return result_; }

  void OnAdd();
  void OnDelete();
  void accept() override;

  QListWidget* candidates() const { return candidates_; }
  QListWidget* chosen() const { return chosen_; }
  QPushButton* deleteButton() const { return delete_; }

 private:
  void fillChosen();
  int mode_;
  QString result_;
  QListWidget* candidates_;
  QListWidget* chosen_;
  QPushButton* add_;
  QPushButton* delete_;
};

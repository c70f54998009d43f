// The grade profile editor: the list of profiles, each a name and an ordered table of bins
// (name, colour, resistance and voltage limits). OK checks every profile and saves them
// to profiles.json; a problem is shown in the dialog, which then stays open.
#pragma once

#include <QDialog>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <vector>

#include "sorting/grading.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace varnodek {

inline const QString kProfileDialogTitle = QStringLiteral("分选方案");

class ProfileDialog : public QDialog {
 public:
  enum BinColumn { kBinName, kBinColour, kBinMaxR, kBinMinR, kBinMinV, kBinMaxV, kBinColumns };

  ProfileDialog(const std::vector<sorting::GradeProfile>& profiles, std::filesystem::path path,
                QWidget* parent = nullptr);

  // OK: every profile checked, then saved; on a problem the dialog stays open and says it.
  void accept() override;

  // What was saved (valid after an accepted dialog).
  const std::vector<sorting::GradeProfile>& saved() const { return saved_; }
  QString problemText() const;

  // The editing commands the buttons make (tests call them too).
  void selectProfile(int index);
  int currentProfile() const { return current_; }
  void addProfile();
  void removeProfile();
  void moveProfile(int delta);
  void addBin();
  void removeBin();
  void moveBin(int delta);
  // Opens the colour chooser for the current bin.
  void chooseColour();

  QListWidget* profileList() const { return list_; }
  QLineEdit* nameEdit() const { return name_; }
  QTableWidget* binTable() const { return bins_; }

 private:
  // A profile as typed: texts, so a half-typed number is kept while another is edited.
  struct Draft {
    QString name;
    std::vector<QStringList> bins;  // kBinColumns texts each
  };

  void buildControls();
  void storeCurrent();
  void showCurrent();
  void refreshList();
  void paintColour(int row);
  void showProblem(const QString& text);
  // The profile, or the first field that is not a number (problem set).
  std::optional<sorting::GradeProfile> parse(const Draft& draft, QString& problem) const;

  std::filesystem::path path_;
  std::vector<Draft> drafts_;
  int current_ = -1;
  std::vector<sorting::GradeProfile> saved_;

  QListWidget* list_ = nullptr;
  QLineEdit* name_ = nullptr;
  QTableWidget* bins_ = nullptr;
  QLabel* problem_ = nullptr;
  bool showing_ = false;  // filling the controls: their change signals are not edits
};

}  // namespace varnodek

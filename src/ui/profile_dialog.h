// The grade profile editor: the list of profiles, each a name, an ordered table of bins
// (name, colour, resistance and voltage limits, and the optional limits on capacity,
// self-discharge and DC resistance) and the self-discharge re-measure's rest and limit. OK
// checks every profile and saves them to profiles.json; a problem is shown in the dialog,
// which then stays open.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QStringList>
#include <filesystem>
#include <optional>
#include <vector>

#include "sorting/grading.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

namespace varnodek {

inline constexpr const char* kProfileDialogTitleSource = QT_TRANSLATE_NOOP("ProfileDialog", "分选方案");
inline const QString kProfileDialogTitle = QString::fromUtf8(kProfileDialogTitleSource);

class ProfileDialog : public QDialog {
  Q_DECLARE_TR_FUNCTIONS(ProfileDialog)

 public:
  enum BinColumn {
    kBinName,
    kBinColour,
    kBinMaxR,
    kBinMinR,
    kBinMinV,
    kBinMaxV,
    // Optional: empty is no limit.
    kBinMinCapacity,
    kBinMaxCapacity,
    kBinCapacityUnit,  // a chooser: mAh or % of the nominal capacity
    kBinMaxSelfDischarge,
    kBinMinDcR,
    kBinMaxDcR,
    kBinColumns
  };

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
  QLineEdit* restDaysEdit() const { return restDays_; }
  QLineEdit* selfDischargeLimitEdit() const { return limit_; }
  // The capacity unit chooser of a bin's row.
  QComboBox* capacityUnit(int row) const;

 private:
  // A profile as typed: texts, so a half-typed number is kept while another is edited.
  struct Draft {
    QString name;
    std::vector<QStringList> bins;  // kBinColumns texts each
    QString restDays;               // empty: the default rest
    QString selfDischargeLimit;     // empty: not judged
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
  QLineEdit* restDays_ = nullptr;
  QLineEdit* limit_ = nullptr;
  QLabel* problem_ = nullptr;
  bool showing_ = false;  // filling the controls: their change signals are not edits
};

}  // namespace varnodek

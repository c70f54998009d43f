// The 打印标签 dialog: labels of cells (a selection, a pack) under a template of the
// templates file, laid out one a label or on sheets of A4 or Letter, shown in a preview,
// then printed through the system's printers or saved as a PDF.
#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <filesystem>
#include <functional>
#include <vector>

#include "labels/label_document.h"
#include "report/pdf_publish.h"
#include "ui/dialogs.h"

class QComboBox;
class QLabel;
class QPrinter;
class QPrintPreviewWidget;

namespace varnodek {

struct LabelPrintSeams {
  // The templates file, its examples written there when absent; empty: the examples alone.
  std::filesystem::path templatesPath;
  std::filesystem::path exportFolder;
  FileOpener openFile;
};

class LabelPrintDialog : public QDialog {
  Q_DECLARE_TR_FUNCTIONS(LabelPrintDialog)

 public:
  // what: whose labels they are, for the title line ("3 块电池", "组包 P-0001").
  LabelPrintDialog(LabelPrintSeams seams, std::vector<labels::LabelData> labels, const QString& what,
                   QWidget* parent = nullptr);

  // The job as chosen: the template, the layout and the labels.
  labels::LabelJob job() const;
  // Prints the job on the printer; empty when sent, else the reason (also shown).
  QString print(QPrinter& printer);
  // The job as Labels<N>.pdf in the export folder.
  report::PdfResult savePdf();

  // For tests and the screenshots.
  void chooseTemplate(const QString& name);
  void chooseLayout(int index);  // 0: one a label, 1: A4 sheets, 2: Letter sheets
  QStringList templateNames() const;
  QString statusText() const;
  QPrintPreviewWidget* preview() const { return preview_; }

 private:
  void showStatus(const QString& text);

  LabelPrintSeams seams_;
  std::vector<labels::LabelData> labels_;
  std::vector<labels::LabelTemplate> templates_;
  QComboBox* template_ = nullptr;
  QComboBox* layout_ = nullptr;
  QPrintPreviewWidget* preview_ = nullptr;
  QLabel* status_ = nullptr;
};

// The dialog for these labels over parent, run modally, or handed to shown when set (tests
// answer it); the status line it ended with (empty when nothing was printed or saved).
QString runLabelPrintDialog(LabelPrintSeams seams, std::vector<labels::LabelData> labels, const QString& what,
                            QWidget* parent, const std::function<void(LabelPrintDialog&)>& shown);

}  // namespace varnodek

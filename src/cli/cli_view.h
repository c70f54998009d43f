// The command line's HostView: no widgets, it keeps what the controller shows (status,
// counts, the history table) and tells the command when a row or a live reading came.
#pragma once

#include <QString>
#include <array>
#include <functional>

#include "control/host_view.h"
#include "table/history_cells.h"

namespace varnodek::cli {

class CliView : public HostView {
 public:
  CliView() { cells_.initgrid(); }

  // The memory the command works on, as the window's selector would hold it.
  void chooseMemory(int memory) { memory_ = memory; }

  std::function<void(int row)> onRow;
  std::function<void()> onLive;

  const HistoryCells& cells() const { return cells_; }
  int rows() const { return rows_; }
  const std::array<QString, 10>& counts() const { return counts_; }
  const QString& link() const { return link_; }

  QString statusText() const override { return status_; }
  void setStatusText(const QString& text) override { status_ = text; }
  void setPortText(const QString&) override {}
  void setPortDetails(const QString&, const QString&) override {}
  void setLinkText(const QString& text) override { link_ = text; }
  void setCountText(int memory, const QString& text) override {
    if (memory >= 0 && memory < static_cast<int>(counts_.size())) counts_[static_cast<std::size_t>(memory)] = text;
  }
  // The live texts are set once per accepted reading, the resistance first.
  void setResistanceText(const QString&) override {
    if (onLive) onLive();
  }
  void setVoltageText(const QString&) override {}
  void setTemperatureText(const QString&) override {}
  void setResistanceUnit(const QString&) override {}
  void setVerdictVisible(VerdictLabel, bool) override {}
  void setLiveStale(bool) override {}
  void setButtonEnabled(HostButton, bool) override {}
  void showLivePanel(bool) override {}
  int selectedMemoryIndex() const override { return memory_; }
  QString selectedMemoryText() const override {
    return memory_ >= 0 && memory_ < 10 ? QString(QChar(u'A' + memory_)) : QString();
  }
  void ingrid(int row, const RecordRowTexts& texts) override {
    RecordTexts utf8;
    for (std::size_t c = 0; c < texts.size(); ++c) utf8[c] = texts[c].toStdString();
    if (!cells_.ingrid(row, std::move(utf8))) return;
    rows_ = row;
    if (onRow) onRow(row);
  }
  void resetTable() override {
    cells_.clearingrid();
    cells_.initgrid();
    rows_ = 0;
  }

 private:
  HistoryCells cells_;
  int rows_ = 0;
  int memory_ = -1;
  QString status_;
  QString link_;
  std::array<QString, 10> counts_{};
};

}  // namespace varnodek::cli

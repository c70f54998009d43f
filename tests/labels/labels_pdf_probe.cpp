// A program that makes a labels PDF the way the command line will: Qt Gui only (no
// widgets, no display), the offscreen platform chosen before the QGuiApplication.
// labels_pdf_probe OUT.pdf TEMPLATE ID... ; exit 0 when written, 1 with the reason.
#include <QGuiApplication>
#include <cstdio>

#include "labels/label_document.h"
#include "labels/label_template_file.h"
#include "report/pdf_publish.h"

int main(int argc, char** argv) {
  using namespace varnodek;
  report::useOffscreenPlatform();
  QGuiApplication app(argc, argv);
  if (argc < 4) {
    std::fputs("usage: labels_pdf_probe OUT.pdf TEMPLATE ID...\n", stderr);
    return 2;
  }
  labels::LabelJob job;
  const std::vector<labels::LabelTemplate> templates = labels::exampleTemplates();
  const labels::LabelTemplate* t = labels::findTemplate(templates, argv[2]);
  if (t == nullptr) {
    std::fprintf(stderr, "no template %s\n", argv[2]);
    return 1;
  }
  job.labelTemplate = *t;
  for (int i = 3; i < argc; ++i) {
    labels::LabelData d;
    d.id = argv[i];
    d.grade = "A";
    d.resistanceMilliohm = 21.5;
    d.voltageVolt = 3.6;
    job.labels.push_back(d);
  }
  const report::PdfResult r = labels::writeLabelsPdf(argv[1], job);
  if (!r.ok) {
    std::fprintf(stderr, "%s: %s\n", r.path.c_str(), r.problem.toUtf8().constData());
    return 1;
  }
  return 0;
}

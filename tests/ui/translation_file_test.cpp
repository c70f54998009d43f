// The English translation kept in the tree: every text the sources mark has a finished
// translation with the same placeholders, and the file holds nothing the sources lost.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <map>
#include <set>
#include <utility>

namespace {

// One entry's English and its state; the text it translates is the map's key, not a member.
struct Message {
  QString translation;
  QString type;  // "unfinished", "vanished", "obsolete" or empty
};

using Key = std::pair<QString, QString>;  // context, source

// Maps each context and source text to its translation in one forward pass. A file that cannot be
// opened gives an empty map, which the test catches: directly for the kept file, and for the
// refreshed one because every kept key would then be missing.
std::map<Key, Message> readTs(const QString& path) {
  std::map<Key, Message> out;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return out;
  QXmlStreamReader xml(&file);
  // These outlive a loop turn: one context name serves all the messages after it, and a source
  // waits here for its translation.
  QString context, source;
  Message message;
  while (!xml.atEnd()) {
    xml.readNext();
    if (!xml.isStartElement()) continue;
    if (xml.name() == QLatin1String("name")) {
      context = xml.readElementText();
    } else if (xml.name() == QLatin1String("source")) {
      source = xml.readElementText();
    } else if (xml.name() == QLatin1String("translation")) {
      // The attribute is read first, since readElementText moves the reader on to the end tag.
      message.type = xml.attributes().value(QLatin1String("type")).toString();
      message.translation = xml.readElementText();
      // A context and source met twice keep only the later translation.
      out[{context, source}] = message;
    }
  }
  // A child element inside a text that is read also counts as an error here and ends the loop
  // early.
  EXPECT_FALSE(xml.hasError()) << path.toStdString() << ": " << xml.errorString().toStdString();
  return out;
}

// Order is free but repeats count: "%1 / %2" matches "%2 of %1", while "%1 %1" does not match
// "%1".
std::multiset<QString> placeholders(const QString& text) {
  static const QRegularExpression marker(QStringLiteral("%[1-9]"));
  std::multiset<QString> found;
  for (const auto& m : marker.globalMatch(text)) found.insert(m.captured());
  return found;
}

TEST(TranslationFile, EveryMarkedTextHasAFinishedEnglishTranslationAndNothingElseIsKept) {
  const auto kept = readTs(QStringLiteral(VARNODEK_TS_FILE));
  ASSERT_FALSE(kept.empty());

  // The sources read again by lupdate into a copy: a text marked since the file was last
  // refreshed comes in unfinished, one no longer in the sources goes.
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const QString refreshed = dir.filePath(QStringLiteral("varnodek_en.ts"));
  // lupdate rewrites the file given after -ts, so it works on the copy and the tree's file stays
  // as it was.
  ASSERT_TRUE(QFile::copy(QStringLiteral(VARNODEK_TS_FILE), refreshed));
  QProcess lupdate;
  lupdate.setProcessChannelMode(QProcess::MergedChannels);
  lupdate.start(QStringLiteral(VARNODEK_LUPDATE),
                {QStringLiteral("-locations"), QStringLiteral("none"), QStringLiteral("-no-obsolete"),
                 QStringLiteral("-source-language"), QStringLiteral("zh_CN"), QStringLiteral("-target-language"),
                 QStringLiteral("en"), QStringLiteral("-tr-function-alias"), QStringLiteral(VARNODEK_LUPDATE_ALIAS),
                 QStringLiteral(VARNODEK_SOURCE_DIR), QStringLiteral("-ts"), refreshed});
  // False too when the program could not be started, not only after two minutes.
  ASSERT_TRUE(lupdate.waitForFinished(120000));
  ASSERT_EQ(lupdate.exitCode(), 0) << lupdate.readAll().toStdString();
  const auto current = readTs(refreshed);

  for (const auto& [key, message] : current) {
    const std::string where = key.first.toStdString() + " \"" + key.second.toStdString() + "\"";
    EXPECT_TRUE(message.type.isEmpty()) << where << " is " << message.type.toStdString();
    EXPECT_FALSE(message.translation.trimmed().isEmpty()) << where << " has no English";
    EXPECT_EQ(placeholders(message.translation), placeholders(key.second)) << where << ": \""
                                                                           << message.translation.toStdString() << '"';
  }
  // Compares keys only: -no-obsolete has dropped the lost texts from the copy, so they remain in
  // the kept map alone.
  for (const auto& [key, message] : kept)
    EXPECT_TRUE(current.count(key)) << key.first.toStdString() << " \"" << key.second.toStdString()
                                    << "\" is no longer in the sources";
}

}  // namespace

#include "help/screens/guide_pages.h"

#include <QFile>

namespace help {
namespace {

// A page name is one plain word: nothing in it can step out of the guides' folder.
bool plainName(const QString& link) {
    if (link.isEmpty()) return false;
    for (const QChar c : link)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_' && c != u'-') return false;
    return true;
}

}  // namespace

QUrl guidePageUrl(const QString& link) { return QUrl(QStringLiteral("qrc:/guides/") + link + QStringLiteral(".html")); }

bool guidePageExists(const QString& link) {
    return plainName(link) && QFile::exists(QStringLiteral(":/guides/") + link + QStringLiteral(".html"));
}

}  // namespace help

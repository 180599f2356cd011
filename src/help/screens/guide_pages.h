#pragma once
// The guide pages are built into the program as resources under ":/guides"; a page is named by
// its file name without ".html".
#include <QString>
#include <QUrl>

namespace help {

QUrl guidePageUrl(const QString& link);
bool guidePageExists(const QString& link);

}  // namespace help

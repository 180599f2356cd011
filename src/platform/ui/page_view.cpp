/*
 * Renders HTML in a text browser whose own link handling is switched off, so that clicks come to
 * the handler here and pass its checks. Both load and goBack go through fetch, which drops the
 * request in progress, notes the address in current_ and either reads a local page on the spot or
 * starts an HTTP request. A page that arrives goes to show, which fills the view and, for a new
 * visit, adds the address to history_, whose last entry goBack leaves.
 */
#include "platform/ui/page_view.h"

#include <QFile>
#include <QWheelEvent>
#include <algorithm>

#include "platform/core/log.h"
#include "platform/net/url.h"

namespace ui {
namespace {

// 4194304 bytes, applied to local files and HTTP bodies alike.
constexpr size_t kPageLimit = 4 * 1024 * 1024;

bool isWeb(const QUrl& url) { return url.scheme() == "http" || url.scheme() == "https"; }

// A page of the program's own resources or a local file; such a page may reach only its own kind.
bool isLocal(const QUrl& url) { return url.isLocalFile() || url.scheme() == "qrc"; }
// A web address fails isLocal, so nothing is of the same kind as a remote page; "file" and "qrc"
// do not mix either.
bool sameKind(const QUrl& a, const QUrl& b) { return isLocal(a) && a.scheme() == b.scheme(); }

// QFile names resources with a leading colon: "qrc:/help/a.html" becomes ":/help/a.html".
QString localPath(const QUrl& url) { return url.scheme() == "qrc" ? ":" + url.path() : url.toLocalFile(); }

bool samePage(const QUrl& a, const QUrl& b) {
    return a.adjusted(QUrl::RemoveFragment) == b.adjusted(QUrl::RemoveFragment);
}

}  // namespace

PageView::PageView(net::HttpClient& http, QWidget* parent) : QTextBrowser(parent), http_(http) {
    setOpenLinks(false);
    setOpenExternalLinks(false);
    basePointSize_ = font().pointSizeF();
    connect(this, &QTextBrowser::anchorClicked, this, [this](const QUrl& link) {
        const QUrl target = current_.resolved(link);
        // A jump within the page just scrolls, with no reload and no history entry.
        if (target.hasFragment() && samePage(target, current_)) {
            scrollToAnchor(target.fragment());
            return;
        }
        // Other targets, such as a mail link or a local file linked from a web page, are ignored.
        if (isWeb(target) || sameKind(target, current_)) load(target);
    });
}

PageView::~PageView() {
    lifetime_.end();
    task_.cancel();
}

void PageView::load(const QUrl& url, double timeout) { fetch(url, timeout, true); }

void PageView::goBack() {
    if (!canGoBack()) return;
    // With a, b, c visited, c is dropped and b is fetched again; b is in the history already, so
    // it is not remembered a second time.
    history_.pop_back();
    fetch(history_.back(), 60.0, false);
}

void PageView::fetch(const QUrl& url, double timeout, bool remember) {
    task_.cancel();
    current_ = url;
    // A local page finishes before this call returns, so loadFinished must be connected
    // beforehand.
    if (isLocal(url)) {
        QFile file(localPath(url));
        if (!file.open(QIODevice::ReadOnly) || file.size() > static_cast<qint64>(kPageLimit)) {
            qlog::line("page view: cannot read " + localPath(url).toStdString());
            emit loadFinished(false);
            return;
        }
        show(url, QString::fromUtf8(file.readAll()), remember);
        return;
    }
    if (!isWeb(url)) {
        qlog::line("page view: not a web address");
        emit loadFinished(false);
        return;
    }
    net::HttpRequest request;
    request.url = url.toString(QUrl::FullyEncoded).toStdString();
    request.timeout = timeout;
    request.maxBodyBytes = kPageLimit;
    loading_ = true;
    task_ = http_.get(std::move(request), lifetime_.wrap([this, url, remember](net::HttpResult result) {
        // current_ changes with each fetch, so a late answer for an earlier address is dropped,
        // without a signal.
        if (url != current_) return;  // another page was asked for meanwhile
        loading_ = false;
        if (!result.ok()) {
            qlog::line(std::string("page view: ") + net::describe(result.error) + " for " +
                       net::hostAndPath(url.toString(QUrl::FullyEncoded).toStdString()));
            emit loadFinished(false);
            return;
        }
        show(url, QString::fromUtf8(result.body.data(), static_cast<qsizetype>(result.body.size())), remember);
    }));
}

void PageView::show(const QUrl& url, const QString& html, bool remember) {
    if (remember) history_.push_back(url);
    setHtml(html);
    // Anchors exist once the HTML is set, so scrolling has to follow it.
    if (url.hasFragment()) scrollToAnchor(url.fragment());
    emit loadFinished(true);
}

QVariant PageView::loadResource(int type, const QUrl& name) {
    if (isLocal(current_)) {
        // Resolving first turns a relative picture name into a full address, whose scheme can then
        // be compared.
        const QUrl resolved = current_.resolved(name);
        if (sameKind(resolved, current_)) return QTextBrowser::loadResource(type, resolved);
    }
    return {};
}

void PageView::setZoomRange(double minimum, double maximum) {
    // Limits given in the wrong order are swapped: 3 and 1 give the range 1 to 3. The current zoom
    // is then fitted into it.
    minZoom_ = std::min(minimum, maximum);
    maxZoom_ = std::max(minimum, maximum);
    setZoomScale(zoom_);
}

void PageView::setZoomScale(double scale) {
    zoom_ = std::clamp(scale, minZoom_, maxZoom_);
    QFont f = font();
    // A font sized in pixels reports a point size of -1 and is left alone. At 12 points and a
    // range of 1 to 3, a scale of 4 is cut to 3 and gives 36 points.
    if (basePointSize_ > 0) f.setPointSizeF(basePointSize_ * zoom_);
    setFont(f);
}

void PageView::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        // Up multiplies and down divides by the same factor, so a step each way returns to the
        // start unless a limit cut it.
        setZoomScale(zoom_ * (event->angleDelta().y() > 0 ? 1.1 : 1 / 1.1));
        event->accept();
        return;
    }
    QTextBrowser::wheelEvent(event);
}

}  // namespace ui

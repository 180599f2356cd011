#pragma once
// A web page view: shows an HTML page fetched over HTTP(S) or read from a local file or the
// program's resources ("qrc:"), follows its links inside the view with a history to go back
// through, scrolls to a link's anchor, and zooms between set limits.
// Pages are shown as text and pictures only: nothing in them runs, and a remote page can make
// the view read neither local files nor further addresses.
#include <QTextBrowser>
#include <QUrl>
#include <vector>

#include "platform/dispatch/cancel.h"
#include "platform/net/http_client.h"

namespace ui {

class PageView final : public QTextBrowser {
    Q_OBJECT
public:
    explicit PageView(net::HttpClient& http, QWidget* parent = nullptr);
    ~PageView() override;

    // Starts loading the page; what was shown stays until it arrives. A page that fails to load
    // leaves the view as it was (with a debug line). `timeout` in seconds.
    void load(const QUrl& url, double timeout = 60.0);
    // The last page asked for (loaded or not).
    QUrl url() const { return current_; }
    bool isLoading() const { return loading_; }

    bool canGoBack() const { return history_.size() > 1; }
    void goBack();

    void setZoomRange(double minimum, double maximum);
    void setZoomScale(double scale);  // kept within the range
    double zoomScale() const { return zoom_; }

    // Only a local page may use pictures beside it (of its own kind: a resource page only
    // resources); a remote page gets nothing it did not carry.
    QVariant loadResource(int type, const QUrl& name) override;

signals:
    void loadFinished(bool ok);

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    void fetch(const QUrl& url, double timeout, bool remember);
    void show(const QUrl& url, const QString& html, bool remember);

    net::HttpClient& http_;
    net::HttpTask task_;
    QUrl current_;
    std::vector<QUrl> history_;
    bool loading_ = false;
    double zoom_ = 1.0, minZoom_ = 1.0, maxZoom_ = 1.0;
    double basePointSize_ = 0;
    dispatch::Lifetime lifetime_;
};

}  // namespace ui

/*
 * Draws a slippy map with pins, a line, the user's location and a scale bar, and lets the user
 * pan, zoom and drag pins. The view is centre_, in world units where the map is 1 wide and 1 high,
 * plus a fractional zoom_; toView and fromView convert through these two. Each change of view
 * calls requestVisibleTiles, which starts loading the tiles not yet in tiles_ from a folder, the
 * disk cache or the network. Every load ends in settle, which records the outcome, asks for a
 * repaint and emits tileSettled. Without a tile source only a grid is drawn.
 */
#include "platform/ui/map_canvas.h"

#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <functional>

#include "platform/core/log.h"
#include "platform/net/http_client.h"
#include "platform/store/atomic_file.h"

namespace ui {

namespace {

constexpr double kPinHeight = 34;      // from the tip to the centre of the head
constexpr double kPinHeadRadius = 11;
// The scale grows with 2^zoom, so two notches double it.
constexpr double kWheelZoomPerNotch = 0.5;
constexpr size_t kMaxTileBytes = 2 * 1024 * 1024;

std::string replaced(std::string text, const std::string& field, const std::string& value) {
    // The search goes on behind the inserted value, so a value that contains field is not replaced
    // again. field must not be empty, or the loop would find a match without end.
    for (size_t at = text.find(field); at != std::string::npos; at = text.find(field, at + value.size()))
        text.replace(at, field.size(), value);
    return text;
}

}  // namespace

MapCanvas::MapCanvas(QWidget* parent) : QWidget(parent) {
    setMouseTracking(false);
    setMinimumSize(200, 200);
}

// Download callbacks capture this; they are wrapped by lifetime_, which therefore has to be ended
// here.
MapCanvas::~MapCanvas() { lifetime_.end(); }

void MapCanvas::setTileSource(TileSource source, net::HttpClient* http, std::filesystem::path cacheDir) {
    source_ = std::move(source);
    http_ = http;
    cacheDir_ = std::move(cacheDir);
    // Forgetting the tiles, failed ones included, makes the new source be asked for all that is
    // visible.
    tiles_.clear();
    requestVisibleTiles();
    update();
}

void MapCanvas::setCentre(const geo::Coordinate& centre) {
    centre_ = geo::project(centre);
    requestVisibleTiles();
    update();
}

void MapCanvas::setZoom(double zoom) {
    zoom_ = std::clamp(zoom, 0.0, double(geo::kMaxViewZoom));
    requestVisibleTiles();
    update();
}

void MapCanvas::showRegion(const geo::Coordinate& centre, const geo::RegionSpan& span) {
    // Before the canvas is laid out its size is not the one it will be shown at: the region is
    // fitted again at the next resize, unless the user has moved the map by then.
    if (!isVisible()) pendingRegion_ = {centre, span};
    if (width() > 0 && height() > 0) setZoom(geo::zoomToFit(centre, span.northSouth, span.eastWest, width(), height()));
    setCentre(centre);
}

int MapCanvas::addPin(const geo::Coordinate& at, const QColor& colour) {
    pins_.push_back({at, colour});
    update();
    // The pin's place in pins_ is its number, as taken by setPin and pinGrip and sent with the pin
    // signals.
    return int(pins_.size()) - 1;
}

void MapCanvas::setPin(int pin, const geo::Coordinate& at) {
    // at() throws std::out_of_range for an unknown pin; a negative number becomes a huge size_t
    // and throws too.
    pins_.at(size_t(pin)).at = at;
    update();
}

void MapCanvas::setLine(std::optional<std::pair<geo::Coordinate, geo::Coordinate>> line) {
    line_ = std::move(line);
    update();
}

void MapCanvas::setUserLocation(std::optional<geo::Coordinate> at) {
    user_ = at;
    update();
}

QPointF MapCanvas::toView(const geo::Coordinate& c) const {
    // Width of the whole world in pixels: at zoom 3, eight tiles side by side. Offsets from
    // centre_ are scaled by it and counted from the middle of the widget.
    const double world = geo::kTileSize * std::exp2(zoom_);
    const geo::WorldPoint p = geo::project(c);
    return {(p.x - centre_.x) * world + width() / 2.0, (p.y - centre_.y) * world + height() / 2.0};
}

geo::Coordinate MapCanvas::fromView(const QPointF& p) const {
    const double world = geo::kTileSize * std::exp2(zoom_);
    geo::WorldPoint w{centre_.x + (p.x() - width() / 2.0) / world, centre_.y + (p.y() - height() / 2.0) / world};
    // A point above or below the map gives the latitude of its nearest edge.
    w.y = std::clamp(w.y, 0.0, 1.0);
    geo::Coordinate c = geo::unproject(w);
    // A view reaching past the map's side gives longitudes beyond 180 degrees; this brings them
    // back, 190 to -170.
    c.longitude = std::remainder(c.longitude, 360.0);
    return c;
}

QPointF MapCanvas::pinGrip(int pin) const { return toView(pins_.at(size_t(pin)).at) - QPointF(0, kPinHeight); }

std::optional<MapCanvas::TileState> MapCanvas::tileState(const geo::TileKey& key) const {
    auto it = tiles_.find(key);
    // No entry means the tile has not been asked for, which differs from one that failed.
    if (it == tiles_.end()) return std::nullopt;
    return it->second.state;
}

// ---------------------------------------------------------------------------------------------
// Tiles

std::filesystem::path MapCanvas::cacheFile(const geo::TileKey& key) const {
    // One folder per server address, named by a hash so that a token in it is not spelt out.
    const size_t server = std::hash<std::string>{}(source_.urlTemplate);
    char name[32];
    std::snprintf(name, sizeof name, "%016zx", server);
    // Laid out as folder/z/x/y.tile. The server's folder comes from the template, so tiles of
    // different sources do not mix.
    return cacheDir_ / name / std::to_string(key.z) / std::to_string(key.x) / (std::to_string(key.y) + ".tile");
}

std::string MapCanvas::tileUrl(const geo::TileKey& key) const {
    std::string url = replaced(source_.urlTemplate, "{z}", std::to_string(key.z));
    url = replaced(url, "{x}", std::to_string(key.x));
    return replaced(url, "{y}", std::to_string(key.y));
}

void MapCanvas::requestVisibleTiles() {
    if (source_.empty() || width() <= 0 || height() <= 0) return;
    // Any entry counts, whatever its state: a tile on its way is not requested twice, and a failed
    // one is not tried again until setTileSource clears the map.
    for (const geo::PlacedTile& t : geo::visibleTiles(centre_, zoom_, width(), height()))
        if (!tiles_.contains(t.key)) loadTile(t.key);
}

void MapCanvas::loadTile(const geo::TileKey& key) {
    // The entry is made before the loading starts, so that further calls of requestVisibleTiles
    // during a download skip this key.
    tiles_[key] = Tile{};
    // A folder takes precedence over everything else: with one set, neither cache nor network is
    // used, and a tile found under none of the three endings settles as failed.
    if (!source_.folder.empty()) {
        const auto base = source_.folder / std::to_string(key.z) / std::to_string(key.x) / std::to_string(key.y);
        QImage image;
        for (const char* ext : {".png", ".jpg", ".jpeg"}) {
            const auto file = QString::fromStdString(base.string() + ext);
            if (QFile::exists(file) && image.load(file)) break;
        }
        settle(key, std::move(image));
        return;
    }
    const auto cached = cacheFile(key);
    // An empty cacheDir_ switches the cache off. A cached file that cannot be read as a picture
    // falls through to the download, whose result then replaces it.
    if (QImage image; !cacheDir_.empty() && image.load(QString::fromStdString(cached.string()))) {
        settle(key, std::move(image));
        return;
    }
    if (http_ == nullptr) {
        settle(key, {});
        return;
    }
    net::HttpRequest request;
    request.url = tileUrl(key);
    request.maxBodyBytes = kMaxTileBytes;
    request.headers = {"User-Agent: Quorvex/0.1 (distance map)"};
    // The answer may come after this function has returned, so key and cached are captured by
    // value. Whatever the outcome, settle is called, with a null image for a failure.
    http_->get(std::move(request), lifetime_.wrap([this, key, cached](net::HttpResult result) {
        QImage image;
        if (!result.ok()) {
            qlog::line("map: tile " + std::to_string(key.z) + "/" + std::to_string(key.x) + "/" +
                       std::to_string(key.y) + " not loaded: " + net::describe(result.error));
        } else if (!image.loadFromData(reinterpret_cast<const uchar*>(result.body.data()), int(result.body.size()))) {
            qlog::line("map: tile " + std::to_string(key.z) + "/" + std::to_string(key.x) + "/" +
                       std::to_string(key.y) + " is not a picture");
        } else if (!cacheDir_.empty()) {
            // Only data that decoded as a picture is cached, in the bytes received. A failed write
            // is just logged; the tile is still shown.
            std::error_code ec;
            std::filesystem::create_directories(cached.parent_path(), ec);
            if (auto written = store::writeFileAtomically(cached, result.body); !written)
                qlog::line("map: tile not cached: " + written.error);
        }
        settle(key, std::move(image));
    }));
}

// For folder and cached tiles this runs inside requestVisibleTiles, so tileSettled can be emitted
// before setCentre or setZoom has returned.
void MapCanvas::settle(const geo::TileKey& key, QImage image) {
    Tile& tile = tiles_[key];
    // The state must be read off the image before the next line moves it away.
    tile.state = image.isNull() ? TileState::failed : TileState::ready;
    tile.image = std::move(image);
    update();
    // Emitted last, so a slot that calls tileState sees the final state.
    emit tileSettled(key.z, key.x, key.y);
}

// ---------------------------------------------------------------------------------------------
// Drawing

void MapCanvas::drawGrid(QPainter& painter) const {
    painter.fillRect(rect(), QColor(236, 234, 228));
    painter.setPen(QPen(QColor(205, 202, 194), 1));
    for (const geo::PlacedTile& t : geo::visibleTiles(centre_, zoom_, width(), height())) {
        painter.drawRect(QRectF(t.left, t.top, t.size, t.size));
        // Finer lines inside each square, so that a move of the map can be seen at any zoom.
        painter.setPen(QPen(QColor(222, 219, 212), 1));
        // Three lines each way: a square 256 pixels wide gets them at 64, 128 and 192.
        for (int i = 1; i < 4; ++i) {
            painter.drawLine(QPointF(t.left + t.size * i / 4, t.top), QPointF(t.left + t.size * i / 4, t.top + t.size));
            painter.drawLine(QPointF(t.left, t.top + t.size * i / 4), QPointF(t.left + t.size, t.top + t.size * i / 4));
        }
        // Back to the darker pen for the next square's outline.
        painter.setPen(QPen(QColor(205, 202, 194), 1));
    }
}

// Later layers cover earlier ones: map, line, user location, pins, scale bar, attribution. Nothing
// is loaded here; a tile that isn't ready leaves the background showing.
void MapCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (source_.empty()) {
        drawGrid(painter);
    } else {
        painter.fillRect(rect(), QColor(242, 240, 236));
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        for (const geo::PlacedTile& t : geo::visibleTiles(centre_, zoom_, width(), height())) {
            auto it = tiles_.find(t.key);
            if (it != tiles_.end() && it->second.state == TileState::ready)
                painter.drawImage(QRectF(t.left, t.top, t.size, t.size), it->second.image);
        }
    }

    if (line_) {
        painter.setPen(QPen(QColor(0, 122, 255), 4, Qt::SolidLine, Qt::RoundCap));
        painter.drawLine(toView(line_->first), toView(line_->second));
    }
    if (user_) {
        const QPointF p = toView(*user_);
        painter.setPen(QPen(Qt::white, 3));
        painter.setBrush(QColor(0, 122, 255));
        painter.drawEllipse(p, 8, 8);
    }
    // Drawn in order of number, so the highest lies on top; pinAt searches the other way round and
    // must stay in step with this.
    for (const Pin& pin : pins_) {
        const QPointF tip = toView(pin.at);
        const QPointF head = tip - QPointF(0, kPinHeight);
        painter.setPen(QPen(QColor(60, 60, 60), 2));
        painter.drawLine(tip, head);
        painter.setPen(QPen(pin.colour.darker(140), 1.5));
        painter.setBrush(pin.colour);
        painter.drawEllipse(head, kPinHeadRadius, kPinHeadRadius);
        painter.setBrush(QColor(0, 0, 0, 60));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(tip, 3, 1.5);
    }

    // Scale bar, bottom left.
    const auto [pixels, label] = scaleBar();
    if (pixels > 0) {
        const QPointF start(16, height() - 22);
        painter.setPen(QPen(QColor(40, 40, 40), 3, Qt::SolidLine, Qt::FlatCap));
        painter.drawLine(start, start + QPointF(pixels, 0));
        painter.drawLine(start + QPointF(0, -6), start + QPointF(0, 2));
        painter.drawLine(start + QPointF(pixels, -6), start + QPointF(pixels, 2));
        painter.setPen(QColor(40, 40, 40));
        painter.drawText(QPointF(start.x(), start.y() - 9), label);
    }
    // Attribution, bottom right, on a light band; without tiles, why there is only a grid.
    const QString text = source_.empty() ? QStringLiteral("No map tiles configured: grid only")
                                         : QString::fromStdString(source_.attribution);
    if (!text.isEmpty()) {
        QFont f = font();
        f.setPointSizeF(f.pointSizeF() * 0.85);
        painter.setFont(f);
        // Measured after the smaller font is set, so the band fits the text as drawn; it is then
        // widened by 5 pixels at the sides and 2 above and below.
        const QRectF box = painter.boundingRect(rect().adjusted(0, 0, -6, -4), Qt::AlignRight | Qt::AlignBottom, text)
                               .adjusted(-5, -2, 5, 2);
        painter.fillRect(box, QColor(255, 255, 255, 200));
        painter.setPen(QColor(50, 50, 50));
        painter.drawText(box, Qt::AlignCenter, text);
    }
}

std::pair<double, QString> MapCanvas::scaleBar() const {
    const double mpp = geo::metresPerPixel(centre().latitude, zoom_);
    // The bar aims at 160 pixels, or a third of a narrow widget. At 10 metres per pixel and 900
    // pixels width that is 1600 m; if this is rounded to 1000, the bar becomes 100 pixels long and
    // reads "1 km".
    const double metres = geo::roundScaleLength(mpp * std::min(160.0, width() / 3.0));
    // Written as a negation so that not-a-number ends here too; paintEvent draws no bar for a
    // length of 0.
    if (!(metres > 0)) return {0, {}};
    const QString label = metres >= 1000 ? QString::number(metres / 1000) + QStringLiteral(" km")
                                         : QString::number(metres) + QStringLiteral(" m");
    return {metres / mpp, label};
}

void MapCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (pendingRegion_ && width() > 0 && height() > 0) {
        // The binding holds a copy, so the region can be reset on the next line. Resetting it
        // makes the fit happen once; later resizes keep centre and zoom.
        const auto [centre, span] = *pendingRegion_;
        pendingRegion_.reset();
        setZoom(geo::zoomToFit(centre, span.northSouth, span.eastWest, width(), height()));
        setCentre(centre);
    }
    // A larger widget can uncover tiles even when the view has not moved.
    requestVisibleTiles();
}

// ---------------------------------------------------------------------------------------------
// Input

int MapCanvas::pinAt(const QPointF& p) const {
    // The last drawn lies on top.
    for (int i = int(pins_.size()) - 1; i >= 0; --i) {
        const QPointF head = pinGrip(i);
        const QPointF tip = toView(pins_[size_t(i)].at);
        // The head can be caught 6 pixels beyond its rim, so within 17 of its centre.
        if (std::hypot(p.x() - head.x(), p.y() - head.y()) <= kPinHeadRadius + 6) return i;
        // The stem can be caught up to 6 pixels to either side, from the head's centre to 4 pixels
        // below the tip.
        if (std::abs(p.x() - tip.x()) <= 6 && p.y() <= tip.y() + 4 && p.y() >= head.y()) return i;
    }
    return -1;
}

void MapCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // Once the user takes hold of the map, the next resize must not fit the old region again.
    pendingRegion_.reset();
    const QPointF p = event->position();
    dragged_ = pinAt(p);
    // Keeps the distance from cursor to tip, so the pin doesn't jump when grabbed. Taken by the
    // head at (100, 66) with its tip at (100, 100), the offset is (0, 34); a move to (110, 66)
    // then puts the tip at (110, 100).
    if (dragged_ >= 0) grabOffset_ = toView(pins_[size_t(dragged_)].at) - p;
    else panFrom_ = p;
}

void MapCanvas::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    if (dragged_ >= 0) {
        pins_[size_t(dragged_)].at = fromView(p + grabOffset_);
        update();
        emit pinMoved(dragged_);
    } else if (panFrom_) {
        const double world = geo::kTileSize * std::exp2(zoom_);
        // The centre moves against the cursor, so the map follows it: 10 pixels to the right in a
        // world 1024 pixels wide takes 10/1024 off x.
        centre_.x -= (p.x() - panFrom_->x()) / world;
        centre_.y = std::clamp(centre_.y - (p.y() - panFrom_->y()) / world, 0.0, 1.0);
        // The world repeats sideways, so x wraps into 0..1, as -0.1 becomes 0.9; y has ends and is
        // clamped instead.
        centre_.x -= std::floor(centre_.x);
        // Each move is measured from the previous one, not from the press.
        panFrom_ = p;
        requestVisibleTiles();
        update();
    }
}

void MapCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The drag is over in the canvas's own state before the signal goes out. A pin pressed and
    // released without a move emits pinDragEnded too.
    const int ended = dragged_;
    dragged_ = -1;
    panFrom_.reset();
    if (ended >= 0) emit pinDragEnded(ended);
}

void MapCanvas::wheelEvent(QWheelEvent* event) {
    // Qt reports 120 for one notch of a usual wheel; finer devices send parts of it, so 60 zooms
    // by 0.25.
    const double notches = event->angleDelta().y() / 120.0;
    if (notches == 0) return;
    // Zoom about the point under the cursor: it stays where it is.
    pendingRegion_.reset();
    const QPointF p = event->position();
    // Must be taken before zoom_ changes, since fromView uses the old scale.
    const geo::Coordinate under = fromView(p);
    zoom_ = std::clamp(zoom_ + notches * kWheelZoomPerNotch, 0.0, double(geo::kMaxViewZoom));
    const double world = geo::kTileSize * std::exp2(zoom_);
    const geo::WorldPoint w = geo::project(under);
    // This is toView solved for the centre, with the point's pixel given. Near the top and bottom
    // of the map the clamp on y wins, and the point may shift.
    centre_ = {w.x - (p.x() - width() / 2.0) / world, std::clamp(w.y - (p.y() - height() / 2.0) / world, 0.0, 1.0)};
    requestVisibleTiles();
    update();
    event->accept();
}

}  // namespace ui

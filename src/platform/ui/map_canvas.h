#pragma once
// A map in the Web Mercator projection: tiles from a local XYZ folder or a tile server (cached on
// disk, with the server's attribution), else a plain grid; draggable pins, a line between two
// points, the user's location dot and a scale bar. Drag the map to move it, turn the wheel to zoom.
#include <QColor>
#include <QImage>
#include <QWidget>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/dispatch/cancel.h"
#include "platform/geo/web_mercator.h"

namespace net {
class HttpClient;
}

namespace ui {

struct TileSource {
    std::filesystem::path folder;  // <folder>/<z>/<x>/<y>.png (or .jpg)
    std::string urlTemplate;       // with {z}, {x}, {y}; used when there is no folder
    std::string attribution;       // shown in a corner over the tiles
    bool empty() const { return folder.empty() && urlTemplate.empty(); }
};

class MapCanvas final : public QWidget {
    Q_OBJECT
public:
    explicit MapCanvas(QWidget* parent = nullptr);
    ~MapCanvas() override;

    // Server tiles are fetched with `http` and kept under `cacheDir`; without a client only the
    // cache is read. An empty source draws the grid.
    void setTileSource(TileSource source, net::HttpClient* http, std::filesystem::path cacheDir);
    const TileSource& tileSource() const { return source_; }

    void setCentre(const geo::Coordinate& centre);
    geo::Coordinate centre() const { return geo::unproject(centre_); }
    void setZoom(double zoom);
    double zoom() const { return zoom_; }
    // Centres on `centre` zoomed so the region fits; waits for the first size if there is none yet.
    void showRegion(const geo::Coordinate& centre, const geo::RegionSpan& span);

    // Pins are numbered from 0 in the order added.
    int addPin(const geo::Coordinate& at, const QColor& colour);
    void setPin(int pin, const geo::Coordinate& at);
    geo::Coordinate pin(int pin) const { return pins_.at(size_t(pin)).at; }
    int pinCount() const { return int(pins_.size()); }
    void setLine(std::optional<std::pair<geo::Coordinate, geo::Coordinate>> line);
    bool hasLine() const { return line_.has_value(); }
    void setUserLocation(std::optional<geo::Coordinate> at);

    QPointF toView(const geo::Coordinate& c) const;
    geo::Coordinate fromView(const QPointF& p) const;
    // Where a pin's grip is drawn (above its tip), in view coordinates.
    QPointF pinGrip(int pin) const;

    enum class TileState { loading, ready, failed };
    std::optional<TileState> tileState(const geo::TileKey& key) const;
    // The length and text of the scale bar as drawn.
    std::pair<double, QString> scaleBar() const;

signals:
    void pinMoved(int pin);
    void pinDragEnded(int pin);
    void tileSettled(int z, int x, int y);  // a tile became ready or failed

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    struct Pin {
        geo::Coordinate at;
        QColor colour;
    };
    struct Tile {
        TileState state = TileState::loading;
        QImage image;
    };

    void requestVisibleTiles();
    void loadTile(const geo::TileKey& key);
    void settle(const geo::TileKey& key, QImage image);
    std::filesystem::path cacheFile(const geo::TileKey& key) const;
    std::string tileUrl(const geo::TileKey& key) const;
    void drawGrid(QPainter& painter) const;
    int pinAt(const QPointF& p) const;

    TileSource source_;
    net::HttpClient* http_ = nullptr;
    std::filesystem::path cacheDir_;
    std::map<geo::TileKey, Tile> tiles_;

    geo::WorldPoint centre_{0.5, 0.5};
    double zoom_ = 2;
    std::optional<std::pair<geo::Coordinate, geo::RegionSpan>> pendingRegion_;
    std::vector<Pin> pins_;
    std::optional<std::pair<geo::Coordinate, geo::Coordinate>> line_;
    std::optional<geo::Coordinate> user_;

    int dragged_ = -1;          // the pin being dragged
    QPointF grabOffset_;        // from the press to the dragged pin's tip
    std::optional<QPointF> panFrom_;
    dispatch::Lifetime lifetime_;  // fetches that finish after the canvas is gone do nothing
};

}  // namespace ui

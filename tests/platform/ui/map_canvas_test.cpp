// The map canvas: tiles from a local test server (cached on disk, a failing one left blank), from
// a folder, the grid without a source; dragging a pin; the projection between view and map.
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QMouseEvent>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <string>

#include "platform/net/http_client.h"
#include "platform/ui/map_canvas.h"
#include "support/test_env.h"
#include "support/test_http_server.h"

namespace ui {
namespace {

namespace fs = std::filesystem;
using nettest::Received;
using nettest::Reply;
using nettest::TestHttpServer;

// Network replies arrive through this thread's event loop, so waiting has to pump it. The
// condition is tested first, so one that already holds returns without handling events. After 10
// seconds it gives up and returns false.
bool processUntil(const std::function<bool()>& done) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > 10000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

std::string pngTile(QColor colour) {
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    // The buffer writes into bytes, so the PNG is encoded in memory and the server can send it
    // without a file.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

class MapCanvasTest : public testing::Test {
protected:
    MapCanvasTest() {
        // Zoom 1 has 2 x 2 tiles of 256 pixels, so the whole world is 512 pixels wide and view
        // position and tile index map directly to each other.
        canvas.resize(512, 512);
        canvas.setZoom(1);  // four tiles, 0/0 .. 1/1, fill the view exactly
        canvas.setCentre({0, 0});
    }
    // The colour drawn at the middle of tile (1, x, y).
    QRgb tileColour(int x, int y) {
        // grab() paints the widget at once. Sampling the middle keeps clear of the tile edges:
        // tile (1, 0) is read at pixel (384, 128).
        const QImage shot = canvas.grab().toImage();
        return shot.pixel(x * 256 + 128, y * 256 + 128);
    }
    bool settled(int x, int y) {
        // Failed counts as settled just like ready. A tile without a state does not, so asking for
        // one that was never requested runs into the timeout and returns false.
        return processUntil([&] {
            auto s = canvas.tileState({1, x, y});
            return s && *s != MapCanvas::TileState::loading;
        });
    }

    MapCanvas canvas;
    fs::path cache = testenv::freshDir("tiles");
};

TEST_F(MapCanvasTest, ServerTilesAreShownCachedAndAFailingOneStaysBlank) {
    // Two ways to fail: an error status, and a 200 whose body does not decode as a picture. The
    // handler below refers to this map, so it is declared before the server and outlives it.
    const std::map<std::string, Reply> replies = {
        {"/1/0/0.png", Reply{200, pngTile(Qt::red), "image/png"}},
        {"/1/1/0.png", Reply{200, pngTile(Qt::blue), "image/png"}},
        {"/1/0/1.png", Reply{404, "no tile", "text/plain"}},
        {"/1/1/1.png", Reply{200, "not a picture", "image/png"}},
    };
    TestHttpServer server([&](const Received& r) {
        // The query is cut off before the lookup: "/1/0/0.png?key=k" is found as "/1/0/0.png".
        // Without a '?', find gives npos and substr keeps the whole target.
        auto it = replies.find(r.target.substr(0, r.target.find('?')));
        return it != replies.end() ? it->second : Reply{404, "", "text/plain"};
    });
    net::HttpClient http;
    canvas.setTileSource({{}, server.base() + "/{z}/{x}/{y}.png?key=k", "(c) Test Maps"}, &http, cache);
    // All four must have settled before states and colours are compared, as a tile still loading
    // would look like a blank one.
    for (auto [x, y] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) ASSERT_TRUE(settled(x, y));
    EXPECT_EQ(canvas.tileState({1, 0, 0}), MapCanvas::TileState::ready);
    EXPECT_EQ(canvas.tileState({1, 0, 1}), MapCanvas::TileState::failed);
    EXPECT_EQ(canvas.tileState({1, 1, 1}), MapCanvas::TileState::failed);
    EXPECT_EQ(tileColour(0, 0), QColor(Qt::red).rgb());
    EXPECT_EQ(tileColour(1, 0), QColor(Qt::blue).rgb());
    // The two failed tiles lie below the good ones, so these lines check that the picture above is
    // not drawn in their place.
    EXPECT_NE(tileColour(0, 1), QColor(Qt::red).rgb());
    EXPECT_NE(tileColour(1, 1), QColor(Qt::blue).rgb());
    for (const Received& r : server.received()) EXPECT_NE(r.headers.find("User-Agent: Quorvex"), std::string::npos);

    // A fresh canvas reads what was fetched from the cache; only the good tiles were kept.
    size_t cached = 0;
    // Directories add 0 and regular files add 1, so the sum counts stored tiles: the red and the
    // blue one.
    for (const auto& e : fs::recursive_directory_iterator(cache)) cached += e.is_regular_file();
    EXPECT_EQ(cached, 2u);
    MapCanvas again;
    again.resize(512, 512);
    again.setZoom(1);
    again.setCentre({0, 0});
    // Without a client a ready tile can only come from the cache folder. The states are read with
    // no event handling between, so cached tiles have to be there as soon as the source is set.
    again.setTileSource({{}, server.base() + "/{z}/{x}/{y}.png?key=k", ""}, nullptr, cache);
    EXPECT_EQ(again.tileState({1, 0, 0}), MapCanvas::TileState::ready);
    EXPECT_EQ(again.tileState({1, 0, 1}), MapCanvas::TileState::failed) << "not cached, and no client to fetch with";
}

TEST_F(MapCanvasTest, FolderTilesAndTheGrid) {
    const fs::path folder = testenv::freshDir("tilefolder");
    fs::create_directories(folder / "1" / "0");
    QImage green(256, 256, QImage::Format_RGB32);
    green.fill(Qt::green);
    green.save(QString::fromStdString((folder / "1" / "0" / "0.png").string()));
    // This file exists but cannot be decoded, while tile (1, 1, 0) has no file at all. Both have
    // to end as failed.
    std::ofstream(folder / "1" / "0" / "1.png") << "broken";
    canvas.setTileSource({folder, {}, ""}, nullptr, cache);
    EXPECT_EQ(canvas.tileState({1, 0, 0}), MapCanvas::TileState::ready);
    EXPECT_EQ(canvas.tileState({1, 0, 1}), MapCanvas::TileState::failed);
    EXPECT_EQ(canvas.tileState({1, 1, 0}), MapCanvas::TileState::failed);
    EXPECT_EQ(tileColour(0, 0), QColor(Qt::green).rgb());

    // A source with neither folder nor address leaves tiles without any state, which is different
    // from failed.
    canvas.setTileSource({}, nullptr, cache);
    EXPECT_FALSE(canvas.tileState({1, 0, 0})) << "the grid loads nothing";
    const QImage grid = canvas.grab().toImage();
    // Column 256 is the border between tiles 0 and 1, and column 200 lies inside tile 0. Same row,
    // so a difference comes from the vertical line.
    EXPECT_NE(grid.pixel(256, 100), grid.pixel(200, 100)) << "a line at the tile edge";
}

TEST_F(MapCanvasTest, ViewAndMapRoundTrip) {
    // A fractional zoom makes the projection scale between whole tile levels instead of hitting a
    // power of two.
    canvas.setZoom(17.3);
    canvas.setCentre({59.33, 18.06});
    // The last point is far from the diagonal, so swapped axes would not pass unnoticed as they
    // would at (0, 0) or (256, 256).
    for (const QPointF p : {QPointF(0, 0), QPointF(256, 256), QPointF(511, 37)}) {
        const QPointF back = canvas.toView(canvas.fromView(p));
        EXPECT_NEAR(back.x(), p.x(), 1e-6);
        EXPECT_NEAR(back.y(), p.y(), 1e-6);
    }
    const QPointF centre = canvas.toView({59.33, 18.06});
    EXPECT_NEAR(centre.x(), 256, 1e-6);
    EXPECT_NEAR(centre.y(), 256, 1e-6);
}

TEST_F(MapCanvasTest, DraggingAPinMovesItAndEndsOnce) {
    canvas.setZoom(18);
    canvas.setCentre({60, 10});
    const int pin = canvas.addPin({60, 10}, Qt::blue);
    int moves = 0, ends = 0;
    // The comparison adds 1 for this pin and 0 for another, so the counters ignore signals about
    // other pins.
    QObject::connect(&canvas, &MapCanvas::pinMoved, [&](int p) { moves += p == pin; });
    QObject::connect(&canvas, &MapCanvas::pinDragEnded, [&](int p) { ends += p == pin; });
    // sendEvent delivers before it returns, so the event can live on the stack and the counters
    // are up to date after each call. "button" is the one that changed and "held" those down
    // afterwards: a move has no changed button, a release has none held.
    auto send = [&](QEvent::Type type, QPointF at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, at, canvas.mapToGlobal(at), button, held, Qt::NoModifier);
        QCoreApplication::sendEvent(&canvas, &e);
    };
    const QPointF grip = canvas.pinGrip(pin);
    send(QEvent::MouseButtonPress, grip, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, grip + QPointF(100, 0), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, grip + QPointF(100, 0), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(moves, 1);
    EXPECT_EQ(ends, 1);
    // The pin starts at the centre, x 256, and the pointer moves 100, giving 356. The pin moves by
    // the pointer's travel and does not jump to the pointer, which holds it at the grip.
    EXPECT_NEAR(canvas.toView(canvas.pin(pin)).x(), 356, 1e-6);
    EXPECT_NEAR(canvas.pin(pin).latitude, 60, 1e-9);
    EXPECT_NEAR(canvas.centre().longitude, 10, 1e-9) << "the map itself did not move";

    // A press away from the pin pans the map: the pin keeps its place on the ground.
    const geo::Coordinate before = canvas.pin(pin);
    // Dragging the ground 100 pixels to the right brings land further west to the middle, so the
    // centre's longitude falls below 10. The end count stays at 1, as no pin was held.
    send(QEvent::MouseButtonPress, QPointF(50, 450), Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseMove, QPointF(150, 450), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, QPointF(150, 450), Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(ends, 1);
    EXPECT_DOUBLE_EQ(canvas.pin(pin).longitude, before.longitude);
    EXPECT_LT(canvas.centre().longitude, 10);
}

}  // namespace
}  // namespace ui

/*
 * Loads pages from a local server, from files and from compiled-in resources, and checks the text
 * shown, the way back and which reads the view refuses. Link clicks are imitated by emitting the
 * view's own anchor signal. Server loads finish later, so those tests pump events until
 * loadFinished has been seen; file and resource pages are checked straight after the call.
 */
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QTextDocument>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

#include "platform/net/http_client.h"
#include "support/test_http_server.h"
#include "platform/ui/page_view.h"
#include "support/test_env.h"

namespace ui {
namespace {

using nettest::Received;
using nettest::Reply;
using nettest::TestHttpServer;

bool processUntil(const std::function<bool()>& done, int limitMs = 5000) {
    QDeadlineTimer deadline(limitMs);
    while (!done() && !deadline.hasExpired()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Asked once more, so a condition met in the last pass before the deadline still counts as
    // success.
    return done();
}

class PageViewTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // With a proxy set in the environment, requests to the local server could be sent there
        // instead. Runs once, before the first test of the suite, and clears both spellings
        // because programs differ in which they read.
        for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
            unsetenv(name);
    }
    net::HttpClient http;
};

TEST_F(PageViewTest, FollowsLinksInsideTheViewAndGoesBack) {
    TestHttpServer server([](const Received& r) {
        if (r.target == "/one") return Reply{.body = "<p>First page</p><a href=\"/two?x=1%262\">next</a>", .contentType = "text/html"};
        return Reply{.body = "<p>Second page</p>", .contentType = "text/html"};
    });
    PageView view(http);
    int finished = 0;
    // A failure adds 100, so it cannot be mistaken for one of the small counts the test waits for.
    QObject::connect(&view, &PageView::loadFinished, [&](bool ok) { finished += ok ? 1 : 100; });
    view.load(QUrl(QString::fromStdString(server.base() + "/one")));
    ASSERT_TRUE(processUntil([&] { return finished == 1; }));
    EXPECT_TRUE(view.toPlainText().contains("First page"));
    EXPECT_FALSE(view.canGoBack());

    // %26 is an encoded '&', so the value of x is "1&2". If the view decoded it on the way, the
    // server would see x=1 and a second parameter; the target must arrive unchanged.
    emit view.anchorClicked(QUrl("/two?x=1%262"));
    ASSERT_TRUE(processUntil([&] { return finished == 2; }));
    EXPECT_TRUE(view.toPlainText().contains("Second page"));
    ASSERT_EQ(server.received().size(), 2u);
    EXPECT_EQ(server.received()[1].target, "/two?x=1%262");
    ASSERT_TRUE(view.canGoBack());

    view.goBack();
    // Going back loads the page again and reports it, so the count rises to 3. It also uses up the
    // history entry instead of adding one.
    ASSERT_TRUE(processUntil([&] { return finished == 3; }));
    EXPECT_TRUE(view.toPlainText().contains("First page"));
    EXPECT_FALSE(view.canGoBack());
}

TEST_F(PageViewTest, ARemotePageCannotMakeTheViewReadLocalFiles) {
    const auto secret = testenv::freshDir("page") / "secret.html";
    {
        QFile f(QString::fromStdString(secret.string()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<p>local secret</p>");
    }
    const std::string link = "file://" + secret.string();
    TestHttpServer server([&](const Received&) {
        return Reply{.body = "<p>Remote</p><img src=\"" + link + "\"><a href=\"" + link + "\">x</a>",
                     .contentType = "text/html"};
    });
    PageView view(http);
    bool done = false;
    QObject::connect(&view, &PageView::loadFinished, [&](bool) { done = true; });
    view.load(QUrl(QString::fromStdString(server.base() + "/")));
    ASSERT_TRUE(processUntil([&] { return done; }));
    // Asks for the image directly, as the document does while laying out the page. An invalid
    // variant means nothing was read.
    EXPECT_FALSE(view.loadResource(QTextDocument::ImageResource, QUrl(QString::fromStdString(link))).isValid());
    emit view.anchorClicked(QUrl(QString::fromStdString(link)));
    // A refused click gives no signal to wait for, so the loop just runs for 50 ms to give a
    // wrongly started load time to show its text.
    processUntil([] { return false; }, 50);
    EXPECT_FALSE(view.toPlainText().contains("local secret"));
    EXPECT_TRUE(view.toPlainText().contains("Remote"));
}

TEST_F(PageViewTest, FailedLoadLeavesThePageAndZoomStaysInRange) {
    TestHttpServer server([](const Received&) { return Reply{.status = 404, .body = "gone", .contentType = "text/html"}; });
    PageView view(http);
    view.setHtml("<p>before</p>");
    // Empty means not finished yet, which a plain bool could not tell from a load that finished
    // with failure.
    std::optional<bool> result;
    QObject::connect(&view, &PageView::loadFinished, [&](bool ok) { result = ok; });
    view.load(QUrl(QString::fromStdString(server.base() + "/missing")));
    ASSERT_TRUE(processUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(*result);
    EXPECT_TRUE(view.toPlainText().contains("before"));

    view.setZoomRange(0.5, 2.0);
    // Values outside the range are clamped to its nearest end, not rejected: 5 becomes 2.0 and 0.1
    // becomes 0.5.
    view.setZoomScale(5);
    EXPECT_EQ(view.zoomScale(), 2.0);
    view.setZoomScale(0.1);
    EXPECT_EQ(view.zoomScale(), 0.5);
}

TEST_F(PageViewTest, AnAnchorInThePageScrollsWithoutLoadingItAgain) {
    const auto folder = testenv::freshDir("anchors");
    // ASSERT_TRUE returns from the function it stands in, so this lambda has to return void, and a
    // failure leaves the lambda, not the test.
    const auto write = [](const std::filesystem::path& file, const char* html) {
        QFile f(QString::fromStdString(file.string()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(html);
    };
    write(folder / "a.html", "<p><a href=\"#end\">down</a> <a href=\"b.html#top\">other</a></p><p><a name=\"end\"></a>End</p>");
    write(folder / "b.html", "<p><a name=\"top\"></a>Page B</p>");
    PageView view(http);
    int loads = 0;
    QObject::connect(&view, &PageView::loadFinished, [&](bool ok) { loads += ok ? 1 : 100; });
    const QUrl a = QUrl::fromLocalFile(QString::fromStdString((folder / "a.html").string()));
    view.load(a);
    // No events are handled before this check: a local file has to be loaded and reported inside
    // load() itself.
    ASSERT_EQ(loads, 1);

    emit view.anchorClicked(QUrl("#end"));
    EXPECT_EQ(loads, 1) << "the page is not read again";
    EXPECT_FALSE(view.canGoBack()) << "nor remembered twice";

    // The file name differs from the current page's, so this is a real load, and the fragment
    // stays in the address.
    emit view.anchorClicked(QUrl("b.html#top"));
    EXPECT_EQ(loads, 2);
    EXPECT_TRUE(view.toPlainText().contains("Page B"));
    EXPECT_EQ(view.url().fragment(), "top");
    view.goBack();
    // The address is the one first loaded, without "#end": the jump inside the page left no trace
    // in the history.
    EXPECT_EQ(view.url(), a);
}

TEST_F(PageViewTest, AResourcePageReadsOnlyResources) {
    const auto secret = testenv::freshDir("resource") / "secret.png";
    {
        QFile f(QString::fromStdString(secret.string()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a picture");
    }
    PageView view(http);
    view.load(QUrl("qrc:/page_view_test/page.html"));
    EXPECT_TRUE(view.toPlainText().contains("Resource page"));
    // The relative name is resolved against the page's own address, giving
    // qrc:/page_view_test/dot.png. A file address is refused even though this page did not come
    // from the network.
    EXPECT_TRUE(view.loadResource(QTextDocument::ImageResource, QUrl("dot.png")).isValid());
    EXPECT_FALSE(view.loadResource(QTextDocument::ImageResource, QUrl::fromLocalFile(QString::fromStdString(secret.string())))
                     .isValid());
}

}  // namespace
}  // namespace ui

/*
 * Builds the analysis screen and connects it to a session that holds the state: the widgets pass
 * clicks, keys and rectangle edits to the session, and the session answers through the observer
 * methods, which redraw the widgets. viewChanged writes the whole visible state from one
 * AnalysisView, so the widgets hold no separate truth of their own. The constructor builds the
 * widgets, shows the session's first view and only then registers as observer; viewDidLoad opens
 * the movie afterwards. Leaving the screen for good cancels a run, while covering it with another
 * screen does not.
 */
#include "video/screens/analyze_speed_v.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProxyStyle>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

#include "kit/widgets/controller_kit.h"
#include "kit/widgets/program_services.h"
#include "platform/image/qimage_bridge.h"
#include "platform/settings/platform_settings.h"
#include "platform/store/app_paths.h"
#include "platform/ui/navigator.h"
#include "video/screens/movie_view.h"
#include "video/screens/movie_figures_dialog.h"

namespace video {

namespace {

// Leaves the camera's view angle to withProgramDefaults, which both constructors go through.
analyzeSpeedV::Services programServices() {
    analyzeSpeedV::Services s;
    s.defaults = &kit::programDefaults();
    s.temporaryDir = store::AppPaths::temporaryDir();
    s.documents = store::AppPaths::documentsDir();
    s.makeTracker = vision::makeObjectTracker;
    s.keepPoints = true;
    return s;
}

analyzeSpeedV::Services withProgramDefaults(analyzeSpeedV::Services s) {
    if (s.defaults == nullptr) s.defaults = &kit::programDefaults();
    // Written as a negated comparison so that NaN is replaced by the platform's angle as well as
    // zero and negative values.
    if (!(s.cameraViewAngle > 0)) s.cameraViewAngle = settings::platform()->fieldOfView(settings::CameraRole::wide);
    return s;
}

QString q(const std::string& s) { return QString::fromStdString(s); }

// The speed in large figures, its last `smallTail` characters a little smaller.
QString speedFigures(const QString& text, qsizetype smallTail) {
    // For "0.00" with a tail of 2, "0." is large and "00" smaller. smallTail must not exceed the
    // text's length. Both parts go through one arg call, so a percent sign in the first is not
    // taken for a placeholder.
    const qsizetype head = text.size() - smallTail;
    return QStringLiteral("<span style=\"font-size: 44px; font-weight: bold;\">%1</span>"
                          "<span style=\"font-size: 35px; font-weight: bold;\">%2</span>")
        .arg(text.left(head).toHtmlEscaped(), text.mid(head).toHtmlEscaped());
}

// A click on the slider's groove goes to the frame under the mouse, not a page of frames on: the
// user looking for the object's first frame clicks where it should be.
class ClickToFrameStyle final : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* answer) const override {
        // Qt asks the style which mouse buttons jump straight to the clicked position; the other
        // hints go on to the base style.
        if (hint == SH_Slider_AbsoluteSetButtons) return Qt::LeftButton;
        return QProxyStyle::styleHint(hint, option, widget, answer);
    }
};

}  // namespace

analyzeSpeedV::analyzeSpeedV() : analyzeSpeedV(programServices()) {}

analyzeSpeedV::analyzeSpeedV(Services services)
    : kit_(std::make_unique<kit::controllerKit>(this)), session_(withProgramDefaults(std::move(services))) {
    setWindowTitle(QStringLiteral("Analyse"));
    // The screen takes the keyboard focus itself, while its buttons and slider refuse it, so that
    // the arrow keys reach keyPressEvent. A focused slider would use them up.
    setFocusPolicy(Qt::StrongFocus);
    buildView();
    // Needs the widgets from buildView. Running it once by hand fills the texts left empty there,
    // such as the two figure buttons, before the observer is registered.
    viewChanged(session_.view());
    session_.setObserver(this);
}

analyzeSpeedV::~analyzeSpeedV() = default;

void analyzeSpeedV::buildView() {
    // In a style sheet Qt writes the namespace separator as two hyphens, so this selector has to
    // follow the class's namespace and name.
    setStyleSheet(QStringLiteral(
        "video--analyzeSpeedV { background-color: black; }"
        "QPushButton { color: white; background-color: rgb(36, 107, 154); border: none; border-radius: 6px;"
        " padding: 8px 16px; font-size: 16px; font-weight: bold; }"
        "QPushButton:disabled { color: rgb(190, 190, 190); background-color: rgb(70, 90, 105); }"
        "QLabel { color: white; }"));
    // Without this attribute a plain QWidget subclass does not paint the background its style
    // sheet gives it.
    setAttribute(Qt::WA_StyledBackground);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(12, 12, 12, 12);
    root->setSpacing(8);
    videoView = new MovieView(this);
    videoView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The user's edits of the rectangle go to the session, which keeps the rectangle the points are
    // set with.
    connect(videoView, &MovieView::dragged, this, [this] { session_.trackRectEdited(videoView->trackRect(), true); });
    // The flag tells the two edits apart: true for a rectangle that was dragged, false for one
    // that was sized.
    connect(videoView, &MovieView::sized, this, [this] { session_.trackRectEdited(videoView->trackRect(), false); });
    root->addWidget(videoView, 1);

    auto button = [this](const char* title, auto action) {
        auto* b = new QPushButton(QString::fromUtf8(title), this);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, action);
        return b;
    };
    auto* frames = new QHBoxLayout;
    videoSlider = new QSlider(Qt::Horizontal, this);
    videoSlider->setFocusPolicy(Qt::NoFocus);
    auto* clickToFrame = new ClickToFrameStyle;
    // setStyle does not take ownership, so the slider is made the parent and the style is deleted
    // with it.
    clickToFrame->setParent(videoSlider);
    videoSlider->setStyle(clickToFrame);
    // Also fires on changes made by code, which is why viewChanged blocks the slider's signals
    // while it sets them.
    connect(videoSlider, &QSlider::valueChanged, this, &analyzeSpeedV::scrollaFilm);
    stepBackBtn = button("\u25C0", [this] { steppaVideo(-1); });
    stepForwardBtn = button("\u25B6", [this] { steppaVideo(1); });
    stepBackBtn->setToolTip(QStringLiteral("One frame back (Left arrow)"));
    stepForwardBtn->setToolTip(QStringLiteral("One frame forward (Right arrow)"));
    frames->addWidget(videoSlider, 1);
    frames->addWidget(stepBackBtn);
    frames->addWidget(stepForwardBtn);
    root->addLayout(frames);

    hintLabel = new QLabel(this);
    hintLabel->setWordWrap(true);
    hintLabel->setStyleSheet(QStringLiteral("color: rgb(215, 215, 215); font-size: 14px;"));
    root->addWidget(hintLabel);

    // Back and the settings on the left, the point and result buttons in the middle, the speed on
    // the right.
    auto* bottom = new QHBoxLayout;
    auto* left = new QHBoxLayout;
    auto* right = new QHBoxLayout;
    newVideoBtn = button("Back", [this] { newVideo(); });
    setupBtn = button("SET UP", [this] { showSetup(); });
    viewAngleBtn = button("", [this] { askViewAngle(); });
    captureRateBtn = button("", [this] { askCaptureRate(); });
    for (QPushButton* b : {viewAngleBtn.data(), captureRateBtn.data()})
        b->setStyleSheet(QStringLiteral("QPushButton { background-color: transparent; font-weight: normal;"
                                        " text-decoration: underline; }"));
    left->addWidget(newVideoBtn);
    left->addWidget(setupBtn);
    left->addWidget(viewAngleBtn);
    left->addWidget(captureRateBtn);
    left->addStretch();
    // Left and right get the same stretch and the middle none, so spare width is shared between
    // the sides and the point button stays near the centre.
    bottom->addLayout(left, 1);

    // This group and resultStack share one place in the row; viewChanged shows one and hides the
    // other.
    trackStack = new QWidget(this);
    auto* track = new QHBoxLayout(trackStack);
    track->setContentsMargins(0, 0, 0, 0);
    processBtn = button("SET IN POINT", [this] { setPoint(); });
    processBtn->setMinimumWidth(220);
    track->addWidget(processBtn);
    bottom->addWidget(trackStack);

    resultStack = new QWidget(this);
    auto* result = new QHBoxLayout(resultStack);
    result->setContentsMargins(0, 0, 0, 0);
    resetBtn = button("RESET", [this] { resetPoints(); });
    resultBtn = button("RESULTS", [this] { showResults(); });
    saveVideoBtn = button("SAVE", [this] { saveVideo(); });
    result->addWidget(resetBtn);
    result->addWidget(resultBtn);
    result->addWidget(saveVideoBtn);
    bottom->addWidget(resultStack);

    speedLabel = new QLabel(this);
    speedLabel->setTextFormat(Qt::RichText);
    speedLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The row is as high as the figures before there are any, so the picture does not jump when a
    // speed appears.
    speedLabel->setText(speedFigures(QStringLiteral("0.00"), 2));
    speedLabel->setMinimumHeight(speedLabel->sizeHint().height());
    speedLabel->clear();
    QSizePolicy keepRow = speedLabel->sizePolicy();
    // A hidden label would otherwise give up its space and the row would lose the height reserved
    // above.
    keepRow.setRetainSizeWhenHidden(true);
    speedLabel->setSizePolicy(keepRow);
    speedUnitLabel = new QLabel(this);
    speedUnitLabel->setStyleSheet(QStringLiteral("font-size: 20px;"));
    right->addStretch();
    right->addWidget(speedLabel);
    right->addWidget(speedUnitLabel);
    bottom->addLayout(right, 1);
    root->addLayout(bottom);
    setMainAction(processBtn);
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void analyzeSpeedV::viewDidLoad() { session_.open(); }

// The session's reason comes as the middle of a sentence, so its first letter is raised to follow
// the file name and colon; an empty reason is left alone, as it has no first character.
void analyzeSpeedV::cannotAnalyse(const std::string& why) {
    QString text = q(why);
    if (!text.isEmpty()) text[0] = text[0].toUpper();
    // Over the window, as this screen is on its way out.
    kit::popAlert(nullptr, QString::fromUtf8(kCannotAnalyseTitle),
                  q(session_.videourl().filename().string()) + QStringLiteral(": ") + text);
    popSelf();
}

void analyzeSpeedV::viewWillAppear() {
    if (navigator() != nullptr) {
        navigator()->setNavigationBarColours(QColor(36, 107, 154), Qt::white);
        navigator()->setNavigationBarHidden(true);
    }
    // Set here and not in viewChanged, which only shows or hides the button, so a change of view
    // never undoes this.
    resultBtn->setEnabled(navigator() != nullptr && navigator()->registry().isRegistered("resultsV"));
    // Runs on every appearance, so coming back from the setup screen applies the settings again.
    session_.applySettings();
}

void analyzeSpeedV::viewDidDisappear() {
    if (navigator() == nullptr) return;
    // The screen also disappears when another one is pushed over it, such as the setup or the
    // results. It is then still in the navigator's stack and the run goes on; only its absence
    // from the stack means it was left.
    const auto stack = navigator()->screens();
    if (std::find(stack.begin(), stack.end(), this) == stack.end()) session_.cancelRun();  // left: the run stops
}

void analyzeSpeedV::newVideo() {
    session_.cancelRun();
    popSelf();
}

void analyzeSpeedV::showSetup() { showScene("setupSpeedV"); }

// Only the view angle is asked for; the empty second question leaves out the frame rate. If the
// answer holds no angle, the session is not touched.
void analyzeSpeedV::askViewAngle() {
    MovieFiguresDialog::ask(this, analysedViewAngleQuestion(session_.viewAngle(), session_.view().viewAngleKnown),
                            std::nullopt, [this](const MovieFigures& figures) {
                                if (figures.viewAngle) session_.setViewAngle(*figures.viewAngle);
                            });
}

void analyzeSpeedV::askCaptureRate() {
    // A rate the session merely assumes is passed as none, so the question can tell it from one
    // that was kept; the movie's base rate goes along separately.
    const std::optional<double> kept =
        session_.captureRateKept() ? std::optional<double>(session_.captureRate()) : std::nullopt;
    MovieFiguresDialog::ask(this, std::nullopt, captureRateQuestion(kept, std::nullopt, session_.baseFPS()),
                            [this](const MovieFigures& figures) {
                                if (figures.captureRate) session_.setCaptureRate(*figures.captureRate);
                            });
}

void analyzeSpeedV::showResults() {
    // Checks again what viewWillAppear used to enable the button, so a call by another way does
    // nothing when there is no results screen to go to.
    if (navigator() == nullptr || !navigator()->registry().isRegistered("resultsV")) return;
    performTransition("showResultsV", session_.resultsHandover());
}

void analyzeSpeedV::keyPressEvent(QKeyEvent* event) {
    // Arrow keys are used up here and not passed on. Auto-repeat is not filtered, so holding a key
    // steps on frame by frame.
    if (event->key() == Qt::Key_Left || event->key() == Qt::Key_Right) {
        steppaVideo(event->key() == Qt::Key_Right ? 1 : -1);
        return;
    }
    ui::Screen::keyPressEvent(event);
}

// ---------------------------------------------------------------------------------------------
// What the session shows

void analyzeSpeedV::viewChanged(const AnalysisView& v) {
    processBtn->setText(q(v.pointTitle));
    hintLabel->setText(q(v.hint));
    resetBtn->setText(q(v.resetTitle));
    // Exactly one of the two groups is marked visible, since both follow the same flag.
    trackStack->setVisible(!v.resultButtons);
    resultStack->setVisible(v.resultButtons);
    resultBtn->setVisible(v.resultsShown);
    videoView->setFrameSize(v.frame);
    videoView->setTrackRect(v.trackRect);
    videoView->setTrackRectShown(v.trackRectShown);
    videoView->setGesturesEnabled(v.trackRectMovable);
    videoView->setTrack(v.track);
    {
        // setRange can move the current value into the new range and setValue changes it;
        // unblocked, either would call scrollaFilm as if the user had moved the slider. The inner
        // braces end the blocking right after.
        const QSignalBlocker quiet(videoSlider);
        videoSlider->setRange(0, v.sliderMaximum);
        videoSlider->setValue(v.sliderValue);
    }
    // Only a measured number gets the two sizes; other text, the empty one among them, is set in
    // the label's ordinary size.
    if (v.speedFigures) {
        speedLabel->setText(speedFigures(q(v.speedText), v.speedSmallTail));
    } else {
        speedLabel->setText(q(v.speedText));
    }
    speedUnitLabel->setText(q(v.speedUnit));
    speedLabel->setVisible(v.speedShown);
    speedUnitLabel->setVisible(v.speedShown);
    // A view angle the movie does not keep is marked as the camera's, so the user can see which
    // one the speed rests on.
    viewAngleBtn->setText(QStringLiteral("View angle ") + q(v.viewAngle) +
                          (v.viewAngleKnown ? QString() : QStringLiteral(" (camera's)")));
    viewAngleBtn->setToolTip(v.viewAngleKnown ? QStringLiteral("The movie's view angle: change it")
                                              : QStringLiteral("The movie keeps no view angle: the one set for this "
                                                               "computer's camera is used. Set the movie's"));
    captureRateBtn->setText(QStringLiteral("Filmed at ") + q(v.captureRate) +
                            (v.slowMotion ? QStringLiteral(" (slow motion)") : QString()));
    captureRateBtn->setToolTip(QStringLiteral("The frame rate the movie was filmed at, which its speeds are "
                                              "measured with: change it"));
    // Off during a save as well as after it, so a second click cannot start another; the title
    // changes only once the video is saved.
    saveVideoBtn->setEnabled(!v.saved && !v.saving);
    saveVideoBtn->setText(v.saved ? QStringLiteral("SAVED") : QStringLiteral("SAVE"));
}

void analyzeSpeedV::pictureShown(const image::BgraImage& picture) {
    // The picture belongs to the session and is const here, so a copy is made that can be moved
    // into the conversion.
    image::BgraImage copy = picture;
    videoView->setPicture(image::toQImage(std::move(copy)));
}

void analyzeSpeedV::alertRaised(const AnalysisAlert& alert) {
    if (alert.answeredWithOk)
        kit_->showAlert(q(alert.title), q(alert.message));
    else
        kit_->displayAlert(alert.translatable, q(alert.title), q(alert.message));
}

void analyzeSpeedV::resultMeasured(const AnalysisResult& result) {
    // The observer is optional: without one the result is dropped here, and the screen shows it
    // through viewChanged alone.
    if (observer_) observer_(result);
}

}  // namespace video

/*
 * Builds a dimmed overlay with a message box and switches the box between the original text, a
 * language list and a translation. The constructor lays the box out from the measured text and
 * creates the translator if an HTTP client is installed. After that transBtnAction drives it: it
 * opens the list through showLang or calls translate, whose result arrives in displayTrans and
 * whose failure ends in showOriginal. picklang_ tells which of its two meanings the button has,
 * and mess_ and rub_ keep the original text and title for restoring.
 */
#include "help/screens/info_dialog.h"

#include <QLabel>
#include <QLinearGradient>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QTextEdit>

#include "help/languages.h"
#include "kit/help_translator.h"
#include "kit/widgets/program_services.h"
#include "platform/core/log.h"
#include "platform/settings/platform_settings.h"
#include "platform/store/user_defaults.h"
#include "platform/ui/styled_text.h"

namespace help {
namespace {

constexpr const char* kLanguageKey = "lang";

ui::TextStyle messageStyle(bool bullet, double fontSize) {
    ui::TextStyle style;
    style.lineSpacing = 2;
    style.paragraphSpacing = bullet ? 5 : 10;
    style.headIndent = bullet ? 10 : 0;
    style.pointSize = fontSize;
    style.colour = QColor(Qt::black);
    return style;
}

// Lays the text out off screen to learn its height when wrapped at this width. The zero margin
// matches the one set on body_; with different margins the measured height would not fit the text
// shown.
double measuredHeight(const QString& html, double width) {
    QTextDocument doc;
    doc.setDocumentMargin(0);
    doc.setHtml(html);
    doc.setTextWidth(width);
    return doc.size().height();
}

// The white fade over the bottom of a text that goes on below the box.
class WhiteGradient final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient g(0, 0, 0, height());
        g.setColorAt(0, QColor(255, 255, 255, 0));
        g.setColorAt(1, QColor(255, 255, 255, 255));
        p.fillRect(rect(), g);
    }
};

QPushButton* boxButton(const QString& title, QWidget* box) {
    auto* button = new QPushButton(title, box);
    button->setStyleSheet(QStringLiteral("QPushButton { background-color: rgb(41,127,184); color: white; "
                                         "border: none; border-radius: 5px; font-weight: bold; font-size: 14px; }"));
    return button;
}

// Cuts the fraction off rather than rounding: 30.5 becomes 30.
int px(double points) { return static_cast<int>(points); }

}  // namespace

infoDialog::infoDialog(QSize frame, const QString& message, const QString& head, bool bullet, QWidget* parent)
    : QWidget(parent), mess_(message), rub_(head), bullet_(bullet) {
    setGeometry(0, 0, frame.width(), frame.height());
    // Without this a plain child widget does not paint its palette's window colour, and the parent
    // would not be dimmed.
    setAutoFillBackground(true);
    QPalette dim = palette();
    dim.setColor(QPalette::Window, QColor(0, 0, 0, 179));  // black at 70 %
    setPalette(dim);

    const auto W = static_cast<float>(frame.width()), H = static_cast<float>(frame.height());
    const bool wide = W > 600;
    const QString styled = ui::styledHtml({message, messageStyle(bullet, wide ? 15 : 14), {}});
    // infoLayout calls back for the text height at the width it has chosen, so the same styled
    // text must be measured here and shown in body_ below.
    layout_ = infoLayout(W, H, [&](double width) { return measuredHeight(styled, width); });
    const InfoLayout& l = layout_;

    infoView_ = new QWidget(this);
    infoView_->setObjectName(QStringLiteral("infoView"));
    infoView_->setGeometry(px(l.boxX), px(l.boxY), px(l.boxWidth), px(l.boxHeight));
    // The #infoView selector keeps the background and the rounded corners from spreading to the
    // child widgets.
    infoView_->setStyleSheet(QStringLiteral("#infoView { background-color: rgb(236,240,241); border-radius: 8px; }"));
    infoView_->setAttribute(Qt::WA_StyledBackground);

    title_ = new QLabel(head, infoView_);
    title_->setGeometry(0, 0, px(l.boxWidth), 40);
    title_->setAlignment(Qt::AlignCenter);
    title_->setStyleSheet(QStringLiteral("background-color: rgb(22,160,134); color: white; font-weight: bold; "
                                         "font-size: 16px; border-top-left-radius: 8px; border-top-right-radius: 8px;"));

    body_ = new QTextEdit(infoView_);
    body_->setGeometry(10, 50, px(l.textWidth), px(l.textHeight));
    body_->setReadOnly(true);
    body_->setFrameShape(QFrame::NoFrame);
    body_->setStyleSheet(QStringLiteral("QTextEdit { background: transparent; color: black; }"));
    body_->document()->setDocumentMargin(0);
    body_->setHtml(styled);

    if (l.overflows) {
        transView_ = new WhiteGradient(infoView_);
        // The text starts at 50, so a fade starting at textHeight covers its last 50 pixels: with
        // a height of 300 the text runs from 50 to 350 and the fade from 300 to 350.
        transView_->setGeometry(10, px(l.textHeight), px(l.textWidth), 50);
        // Clicks and wheel turns pass through to the text underneath, which has to stay scrollable
        // there.
        transView_->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The first scroll movement hides the fade for good; nothing shows it again.
        connect(body_->verticalScrollBar(), &QScrollBar::valueChanged, transView_, &QWidget::hide);
    }

    closeBtn_ = boxButton(QStringLiteral("CLOSE"), infoView_);
    // The two buttons sit 20 to either side of the middle: in a box 300 wide, CLOSE spans 30 to
    // 130 and TRANSLATE 170 to 270. Both end 15 above the bottom edge.
    closeBtn_->setGeometry(px(l.boxWidth / 2 - 120), px(l.boxHeight - 45), 100, 30);
    transBtn_ = boxButton(QStringLiteral("TRANSLATE"), infoView_);
    transBtn_->setGeometry(px(l.boxWidth / 2 + 20), px(l.boxHeight - 45), 100, 30);
    connect(transBtn_, &QPushButton::clicked, this, &infoDialog::transBtnAction);

    // With no client translator_ stays null, and translate falls back to the original text.
    if (net::HttpClient* http = kit::programServices().http) {
        const auto platform = settings::platform();
        translator_ = std::make_unique<kit::HelpTranslator>(
            *http, kit::TranslationService{platform->translationUrl(), platform->translationApiKey()},
            [this](const std::string&, const std::string& translated) { displayTrans(QString::fromStdString(translated)); },
            [this] { showOriginal(); });
    }
}

// Defined here because the header only forward-declares kit::HelpTranslator, and destroying the
// unique_ptr needs the complete type.
infoDialog::~infoDialog() = default;

// One button, two jobs. While the list is open it confirms the selected language, stores its code
// and translates; otherwise it translates into the stored language, or opens the list if none is
// stored yet.
void infoDialog::transBtnAction() {
    qlog::line("picklang  " + std::to_string(picklang_ ? 1 : 0));
    store::UserDefaults* defaults = kit::programServices().defaults;
    if (picklang_) {
        picklang_ = false;
        if (picker_ != nullptr) picker_->hide();
        transBtn_->hide();
        const int row = picker_ != nullptr ? picker_->currentRow() : -1;
        // No selection, as with an empty list, counts as giving up: the original comes back and no
        // language is stored.
        if (row < 0 || row >= codeArray_.size()) {
            showOriginal();
            return;
        }
        const QString code = codeArray_[row];
        if (defaults != nullptr) defaults->set(kLanguageKey, store::Value(code.toStdString()));
        translate(code);
        return;
    }
    // A missing store and a missing entry both give an empty code, which leads to the list.
    const std::string code = defaults != nullptr ? defaults->string(kLanguageKey).value_or("") : std::string();
    qlog::line("lcode  " + code);
    if (code.empty()) {
        showLang();
        return;
    }
    translate(QString::fromStdString(code));
}

void infoDialog::translate(const QString& code) {
    if (translator_ == nullptr) {
        qlog::line("help overlay: no HTTP client installed");
        showOriginal();
        return;
    }
    // Title and text travel as one string with a blank line between them, and displayTrans takes
    // the answer apart again with splitTranslation.
    translator_->translate(rub_.toStdString(), (rub_ + QStringLiteral("\n\n") + mess_).toStdString(), code.toStdString());
}

void infoDialog::displayTrans(const QString& text) {
    if (text.isEmpty()) return;
    const TranslatedParts parts = splitTranslation(text.toStdString());
    // If no title could be split off, the title bar keeps what it shows.
    if (parts.hasTitle) title_->setText(QString::fromStdString(parts.title));
    // Set as plain text, so any markup characters in the translation appear literally and the
    // original's paragraph styling is not applied.
    body_->setPlainText(QString::fromStdString(parts.body));
}

void infoDialog::showLang() {
    body_->clear();
    title_->setText(QStringLiteral("Pick language"));
    transBtn_->setText(QStringLiteral("PICK"));
    // From here the next press of the button means PICK, until transBtnAction or showOriginal
    // resets this.
    picklang_ = true;
    langArray_.clear();
    codeArray_.clear();
    // Both lists grow in step, so the picker's row number also finds the language code.
    for (const Language& language : pickerLanguages()) {
        langArray_.append(QString::fromUtf8(language.name));
        codeArray_.append(QString::fromUtf8(language.code));
    }
    if (picker_ == nullptr) {
        picker_ = new QListWidget(infoView_);
        // A list, unlike a wheel, has no clear margin: it starts below the title bar, not over it.
        picker_->setGeometry((infoView_->width() - 260) / 2, 50, 260, 216);
        picker_->setStyleSheet(QStringLiteral("QListWidget { background: transparent; color: black; font-size: 18px; }"));
    }
    picker_->clear();
    picker_->addItems(langArray_);
    // Preselects the first language, so PICK works without a click in the list.
    picker_->setCurrentRow(0);
    // A newly made child lies on top of its siblings; this puts the list below the button so that
    // it cannot cover it.
    picker_->stackUnder(transBtn_);
    picker_->show();
}

// Undoes whatever showLang or a translation changed: list, title, text, and the button's label and
// visibility. It uses the constructor's style rule, so above a width of 600 the font size is again
// 15, otherwise 14.
void infoDialog::showOriginal() {
    picklang_ = false;
    if (picker_ != nullptr) picker_->hide();
    title_->setText(rub_);
    const bool wide = width() > 600;
    body_->setHtml(ui::styledHtml({mess_, messageStyle(bullet_, wide ? 15 : 14), {}}));
    transBtn_->setText(QStringLiteral("TRANSLATE"));
    transBtn_->show();
}

}  // namespace help

#pragma once
// A help overlay: dims its parent and shows a centred box with a title bar, the scrolling help
// text and the buttons TRANSLATE and CLOSE. TRANSLATE translates title and text into the language
// picked once from a list (remembered under "lang"); a failed translation shows the original again.
// The screen that shows it makes it over its own area and decides what CLOSE does.
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

#include "help/info_layout.h"

class QLabel;
class QListWidget;
class QPushButton;
class QTextEdit;

namespace kit {
class HelpTranslator;
}

namespace help {

class infoDialog final : public QWidget {
    Q_OBJECT
public:
    // `frame`: the overlay's size (it sits at 0, 0 of `parent`). `bullet`: the text's paragraphs
    // are list items (a hanging indent).
    infoDialog(QSize frame, const QString& message, const QString& head, bool bullet, QWidget* parent = nullptr);
    ~infoDialog() override;

    void transBtnAction();
    void translate(const QString& code);
    void displayTrans(const QString& text);
    void showLang();

    QPushButton* closeBtn() const { return closeBtn_; }
    QPushButton* transBtn() const { return transBtn_; }
    QLabel* title() const { return title_; }
    QTextEdit* body() const { return body_; }
    QListWidget* picker() const { return picker_; }
    QWidget* infoView() const { return infoView_; }
    QWidget* transView() const { return transView_; }
    bool picklang() const { return picklang_; }
    const InfoLayout& layout() const { return layout_; }

    const QStringList& langArray() const { return langArray_; }
    const QStringList& codeArray() const { return codeArray_; }

private:
    void showOriginal();

    QString mess_, rub_;
    bool bullet_ = false;
    QStringList langArray_, codeArray_;
    bool picklang_ = false;
    InfoLayout layout_;
    QWidget* infoView_ = nullptr;
    QLabel* title_ = nullptr;
    QTextEdit* body_ = nullptr;
    QWidget* transView_ = nullptr;
    QPushButton* transBtn_ = nullptr;
    QPushButton* closeBtn_ = nullptr;
    QListWidget* picker_ = nullptr;
    std::unique_ptr<kit::HelpTranslator> translator_;
};

}  // namespace help

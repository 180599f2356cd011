#pragma once
// The bar above the screens: a back button on the left and the top screen's title in the middle.
#include <QWidget>

class QLabel;
class QPushButton;

namespace ui {

class NavigationBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int barHeight = 44;

    explicit NavigationBar(QWidget* parent = nullptr);

    void setTitle(const QString& title);
    QString title() const;
    // An empty back title hides the back button (the root screen has none).
    void setBackTitle(const QString& title);
    bool hasBackButton() const;
    void setColours(const QColor& bar, const QColor& text);

signals:
    void backClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPushButton* back_;
    QLabel* title_;
    QColor barColour_;
};

}  // namespace ui

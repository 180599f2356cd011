#pragma once
// A row of exclusive segments, one of them selected, each of which can be disabled on its own.
// Choosing a segment by hand emits valueChanged; setting it from code does not.
#include <QStringList>
#include <QWidget>

class QButtonGroup;

namespace ui {

class SegmentedControl final : public QWidget {
    Q_OBJECT
public:
    explicit SegmentedControl(const QStringList& titles, QWidget* parent = nullptr);

    int count() const;
    // -1 when none is selected.
    int selectedSegmentIndex() const;
    // An index out of range selects none.
    void setSelectedSegmentIndex(int index);
    void setSegmentEnabled(int index, bool enabled);
    bool isSegmentEnabled(int index) const;
    QString titleForSegment(int index) const;
    void setTitleForSegment(int index, const QString& title);

signals:
    void valueChanged(int index);

private:
    QButtonGroup* group_;
};

}  // namespace ui

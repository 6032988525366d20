#pragma once

#include <QAbstractSpinBox>
#include <QIntValidator>

class KeyPointLineEdit;
class WheelPointToolboxPrivate;

// The position of the frame on screen among the key points of the wheel-point toolbox: "2 of
// 3" (the position in the accent colour) on a key point's frame, "Assign" elsewhere. Read-only:
// the arrows, the arrow and page keys and the wheel step from key point to key point, in the
// directions the frame's place among the key points allows. A changed index is announced with
// valueChanged, on which the toolbox seeks.
//
// GUI thread only. Reads the key points and the frame on screen from the toolbox it belongs to.
class KeyPointSpinBox : public QAbstractSpinBox
{
    Q_OBJECT

public:
    explicit KeyPointSpinBox(WheelPointToolboxPrivate* toolbox, QWidget* parent = nullptr);
    ~KeyPointSpinBox() override;

    // The selected key point, -1 for none.
    int index() const { return m_index; }
    // Selects key point i (-1 for none) and announces a change; the text always follows the
    // current number of key points, also when the index stays.
    void setIndex(int i);
    void setKeyCount(int count);
    QIntValidator& validator() { return m_validator; }
    KeyPointLineEdit* keyPointLineEdit() const;

    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    void stepBy(int steps) override;
    // Public for the toolbox's tests, which check what the box offers.
    StepEnabled stepEnabled() const override;

    // The narrowest width at which "Assign" and the current text show whole between the arrows.
    int widthForTexts() const;

signals:
    void valueChanged(int index);

protected:
    bool event(QEvent* event) override;

private:
    int keyCount() const;
    // Keeps the box at least widthForTexts() wide, a fixed width (the toolbox's) included,
    // which the program's font may not fit and the style sheet's min-width undoes.
    void fitTexts();

    // Not -1 at first, so that the constructor's setIndex(-1) is a change and writes the text.
    int m_index = -42;
    WheelPointToolboxPrivate* m_toolbox;
    QIntValidator m_validator;
};

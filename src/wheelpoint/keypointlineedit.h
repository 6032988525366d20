#pragma once

#include <QLineEdit>
#include <QString>

// The text of the key-point position box in two colours: the accent part (the position) in
// the accent colour, the rest in the palette's text colour. Drawn without cursor or selection:
// the text is never typed.
class KeyPointLineEdit : public QLineEdit
{
public:
    explicit KeyPointLineEdit(QWidget* parent = nullptr);

    // The line edit's text becomes accent + rest.
    void setTexts(const QString& accent, const QString& rest);
    QString accentText() const { return m_accentText; }
    QString restText() const { return m_restText; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_accentText;
    QString m_restText;
};

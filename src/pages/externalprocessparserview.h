#pragma once

#include "analysis/externalprocessparser.h"

#include <QTextEdit>

#include <memory>

class ExternalProcessParserViewPrivate;

// The read-only text of one metadata reader: its report once it is DONE, the reason once it is
// FAILED, empty otherwise. A visible view starts a reader that has not run; a hidden one waits
// until it is shown. It follows the reader's state only, never its text as it grows. The view
// does not own the reader. GUI thread only.
class ExternalProcessParserView : public QTextEdit
{
    Q_OBJECT
    Q_PROPERTY(ExternalProcessParser* model READ model WRITE setModel NOTIFY modelChanged)
public:
    explicit ExternalProcessParserView(QWidget* parent = nullptr);
    ~ExternalProcessParserView() override;

    ExternalProcessParser* model() const;
    void setModel(ExternalProcessParser* model);

signals:
    void modelChanged(ExternalProcessParser* model);

protected:
    void showEvent(QShowEvent* event) override;

private:
    std::unique_ptr<ExternalProcessParserViewPrivate> d;
};

#pragma once

#include "widgets/basedialog.h"

#include <QString>

#include <functional>

class ActionModel;
class QFontMetrics;
class QLabel;
class QPushButton;

// The question asked before anything replaces or ends the open work: a frameless dialog with
// "Save", "Don't Save" and "Cancel", the question and, for a session file, its path.
class SaveSessionPrompt : public BaseDialog
{
    Q_OBJECT
public:
    enum Answer { Save, DontSave, Cancel };
    Q_ENUM(Answer)

    SaveSessionPrompt(const QString& question, const QString& path, QWidget* parent = nullptr);
    ~SaveSessionPrompt() override;

    // Cancel until "Save" or "Don't Save" was clicked; closing the dialog any other way
    // keeps it Cancel.
    Answer answer() const { return m_answer; }

    QString question() const;
    // The path line as shown (elided), empty when there is none.
    QString pathText() const;
    QPushButton* saveButton() const { return m_save; }
    QPushButton* dontSaveButton() const { return m_dontSave; }
    QPushButton* cancelButton() const { return m_cancel; }

private:
    Answer m_answer = Cancel;
    QLabel* m_question = nullptr;
    QLabel* m_path = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_dontSave = nullptr;
    QPushButton* m_cancel = nullptr;
};

// Shows the prompt and answers. The default runs SaveSessionPrompt modally; tests put in one
// that answers at once, so no modal loop ever runs.
using SaveSessionAsker = std::function<SaveSessionPrompt::Answer(QWidget* parent, const QString& question, const QString& path)>;
// An empty asker restores the modal dialog.
void setSaveSessionAsker(SaveSessionAsker asker);

// Whether the caller may go on replacing or ending the open work: true when nothing needs
// saving, when the user chose not to save, or when the save succeeded; false when the user
// cancelled, the save-as dialog was cancelled, or the save failed (the work stays open).
bool maybeSaveSession(QWidget* window, ActionModel* actionModel);

// The path shortened to `width` pixels: the folder elided on the left before the full file
// name; a file name too wide on its own is shown alone, elided in the middle.
QString elidePath(const QString& path, const QFontMetrics& metrics, int width);

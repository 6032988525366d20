#pragma once

#include "export/videoconverter.h"
#include "widgets/toolbox.h"

#include <gsl/pointers>

#include <functional>
#include <memory>

class AsyncModelFileSaver;
class MainCtx;
class VideoConvertToolboxPrivate;

// The side-panel toolbox that converts the open media with the outside ffmpeg: rewrapped or
// transcoded, into a file the user chooses (never the media itself), with progress and the
// reason of a failure. GUI thread only.
class VideoConvertToolbox : public ToolBox
{
    Q_OBJECT
public:
    // Shows a failure; the default is a modal warning box, tests answer without one.
    using WarningBox = std::function<void(QWidget* parent, const QString& title, const QString& text)>;

    explicit VideoConvertToolbox(gsl::not_null<MainCtx*> mainctx, QWidget* parent = nullptr);
    ~VideoConvertToolbox() override;

    VideoConverter* converter() const;
    AsyncModelFileSaver* saver() const;
    void setWarningBox(WarningBox box);

    static QString outputExtension(VideoConverter::VCONTAINER container, const QString& inputPath);
    static QString outputNameFilter(VideoConverter::VCONTAINER container, const QString& inputPath);

private:
    void updateTranscodeRows();
    void updateOutputName(VideoConverter::VCONTAINER container);

    std::unique_ptr<VideoConvertToolboxPrivate> d;
};

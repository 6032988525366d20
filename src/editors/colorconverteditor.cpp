/*
 * Editor for the colour-conversion filter. It has no editable rows: it shows one wrapped label
 * naming the filter's input and output pixel formats by their FFmpeg names.
 */
#include "editors/colorconverteditor.h"

#include "filters/colorconvert.h"
#include "widgets/labelbody.h"

#include <QFormLayout>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace colorconverteditor_detail {

// FFmpeg's name of a pixel format; empty for a format it has no name for.
QString formatName(int format)
{
    // A number FFmpeg does not know yields a null pointer, which becomes an empty string in the
    // label.
    const char* name = av_get_pix_fmt_name(static_cast<AVPixelFormat>(format));
    return name ? QString::fromLatin1(name) : QString();
}

} // namespace colorconverteditor_detail

ColorConvertEditor::ColorConvertEditor(ColorConvert* filter, Renderer*, QWidget* parent)
    : ImageFilterEditor(filter, parent)
{
    using colorconverteditor_detail::formatName;
    auto* text = new LabelBody(tr("This node is automatically created, converting from %1 to %2 colorspace.")
                                   .arg(formatName(filter->inputPixelFormat()), formatName(filter->outputPixelFormat())));
    text->setWordWrap(true);
    contentForm()->addRow(text);
}

ColorConvertEditor::~ColorConvertEditor() = default;

#pragma once

#include "filters/filterparameter.h"

#include <QSize>

// The target size of the resize filter and the height-to-width ratio that the editor's aspect
// lock keeps. A width or height of 0 (or less) stands for the input's; the first picture fills
// them in, and ar when it is 0.
//
// Threads: the editor writes on the GUI thread while the processing thread completes the
// fields from its picture; every field is guarded by the parameter's mutex and every signal is
// emitted after unlocking, on the thread that made the change.
class ResizeFilterSizeParam : public FilterParameter
{
    Q_OBJECT
    Q_PROPERTY(bool arLocked READ arLocked WRITE setArLocked NOTIFY arLockedChanged)
    Q_PROPERTY(int height READ height WRITE setHeight NOTIFY heightChanged)
    Q_PROPERTY(int width READ width WRITE setWidth NOTIFY widthChanged)
    Q_PROPERTY(double ar READ ar WRITE setAr NOTIFY arChanged)

public:
    // The largest target side: anything larger asks for gigabytes in the middle of playback.
    static constexpr int kMaxSide = 16384;

    explicit ResizeFilterSizeParam(QStringView name);

    double ar() const;
    bool arLocked() const;
    int width() const;
    int height() const;
    // Each stores and emits only on a change; a NaN ratio always counts as one.
    void setAr(double ar);
    void setArLocked(bool locked);
    void setWidth(int width);
    void setHeight(int height);

    // The target size for a picture of `input`: fills in ar when it is 0 and a side that is 0
    // or less from the input, caps each side at kMaxSide with a warning, and stores what it
    // filled in or capped, all in one step. Emits arChanged, widthChanged, heightChanged for
    // what changed, in that order.
    QSize completeFrom(QSize input);

    // arLocked true, ar, width and height 0; emits all four without comparing.
    void reset() override;
    // "ar", "arLocked", "height", "width".
    void valueToJson(QJsonObject& out) const override;
    // All four keys or nothing changes; a width or height that is not a whole number reads 0.
    bool valueFromJson(const QJsonObject& in) override;

signals:
    void arLockedChanged(bool arLocked);
    void heightChanged(int height);
    void widthChanged(int width);
    void arChanged(double ar);

private:
    // guarded by m_mutex
    double m_ar = 0.0;
    bool m_arLocked = true;
    int m_width = 0;
    int m_height = 0;
};

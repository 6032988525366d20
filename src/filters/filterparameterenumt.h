#pragma once

#include "filters/filterparameterenum.h"

// An enumeration parameter of one filter's own enumeration type: the same parameter with a
// type of its own and the value read as that enumeration.
template <typename E>
class FilterParameterEnumT : public FilterParameterEnum
{
public:
    using FilterParameterEnum::FilterParameterEnum;

    E typedValue() const { return static_cast<E>(value()); }
    void setTypedValue(E value) { setValue(static_cast<int>(value)); }
};

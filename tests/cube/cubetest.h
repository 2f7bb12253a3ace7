#pragma once
// Small helpers shared by the cube tests.
#include "cube/xhpivotcube.h"

#include <QStringList>

namespace ombrix::cube::test {

// Binds the cube to `src` without a progress bar and lists the source's fields in its map.
inline void bindQuietly(TCustomPivotCube &cube, RowSource &src)
{
    TPivotCubeOptions o;
    o.ShowProgressBar = false;
    cube.SetOptions(o);
    cube.SetDataSet(&src);
    cube.SyncDimensionMap();
}

// The captions of a dimension's members by position.
inline QStringList captions(const TDimension *d)
{
    QStringList out;
    for (int p = 0; p < d->MemberCount(); ++p)
        out << d->MemberCaption(p);
    return out;
}

} // namespace ombrix::cube::test

// Where the values of a frame land on the screen: world points through the
// device's view and projection transforms and the device channel's screen
// matrix, in double precision, as the viewer draws them.
#ifndef VIEWER_PROJECTION_H
#define VIEWER_PROJECTION_H

#include "kel/host_channels.h"

namespace viewer {

struct ScreenPoint {
    double x = 0.0;
    double y = 0.0;
    bool visible = false;  // in front of the near plane
};

class Projection {
public:
    // The matrices of the device channel as they stand.
    explicit Projection(Kel_DeviceChannel& device);

    // A world point.
    ScreenPoint World(const D3DXVECTOR3& p) const;
    // A point in normalised device coordinates (code 15's results).
    ScreenPoint Device(const D3DXVECTOR3& p) const;
    // The part of the world segment a-b in front of the near plane, on the
    // screen; false when none is.
    bool Segment(const D3DXVECTOR3& a, const D3DXVECTOR3& b, ScreenPoint* from, ScreenPoint* to) const;
    // Where a shown value is drawn, by the space the operation list gives
    // its code's result (vop::ResultSpace): screen coordinates as they are,
    // normalised device coordinates through the screen matrix, everything
    // else as a world point.
    ScreenPoint OfValue(int code, const D3DXVECTOR3& value) const;

private:
    void Clip(const D3DXVECTOR3& p, double out[4]) const;
    ScreenPoint FromClip(const double c[4]) const;

    double viewProjection_[4][4];
    double screen_[4][4];
};

}  // namespace viewer

#endif  // VIEWER_PROJECTION_H

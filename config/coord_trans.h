// Velocity transforms between beam, instrument (XYZ) and earth (ENU)
// coordinates for one ensemble at a time.
//
// The head's beam matrix T (beam to XYZ) comes from the head configuration;
// Update builds the instrument's rotation from heading, pitch and roll and the
// working matrix W for the chosen pair of systems; Transform applies W to one
// triple of velocities (once per cell). Everything works on fixed 3 x 3
// storage, so no call allocates. Matrix failures (a singular matrix) are
// caught here: the text is kept for GetError and the call returns false.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "config/xq_conf.h"

class CCoordTrans {
public:
    // Coordinate system numbers as the configuration stores them.
    static constexpr int ENU = 0;
    static constexpr int XYZ = 1;
    static constexpr int BEAM = 2;

    CCoordTrans();
    virtual ~CCoordTrans();

    // matrix: the head configuration's nine signed values, row by row, scaled
    // by 4096.
    bool SetTransformationMatrix(int source, int target, const std::int16_t* matrix, bool pointingDown);
    // The same with the transformation matrix of the head record conf holds.
    bool SetTransformationMatrix(int source, int target, const CXqConf& conf, bool pointingDown);
    // The head record's transformation matrix (bytes 30-47, little-endian
    // signed values, row by row).
    static void GetHeadMatrix(const CXqConf::HeadConfig& head, std::int16_t* matrix);
    // matrix: nine values row by row, unscaled.
    bool Init(int source, int target, const double* matrix, bool pointingDown);
    // Angles in degrees.
    bool Update(double heading, double pitch, double roll);
    // out = W x in; in and out hold three values each and may be the same.
    bool Transform(const double* in, double* out);
    // The text of the last failure (empty while nothing failed).
    const std::string& GetError() const { return error_; }

private:
    // A 3 x 3 matrix in fixed storage, row-major.
    struct Mat3 {
        double v[9];
        double& operator()(std::size_t r, std::size_t c) { return v[r * 3 + c]; }
        const double& operator()(std::size_t r, std::size_t c) const { return v[r * 3 + c]; }
    };

    void BuildRotation(double heading, double pitch, double roll);
    void ComputeWorking(Mat3& w) const;

    Mat3 heading_{};    // heading rotation
    Mat3 tilt_{};       // pitch and roll
    Mat3 rotation_{};   // heading x tilt
    Mat3 work_{};       // applied by Transform
    Mat3 t_{};          // beam to XYZ
    Mat3 td_{};         // t_ with rows 2 and 3 negated (head pointing down)
    int source_ = BEAM;
    int target_ = BEAM;
    bool down_ = false;
    std::string error_;
};

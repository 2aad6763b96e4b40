/*
 * Checks a reference-counted matrix of doubles: construction, sharing of storage between copies,
 * index checks, products, inversion and resizing. Expected contents are written as flat lists, row
 * after row; FromRows turns such a list into a matrix and ExpectMatrix compares a result with one.
 * Failures are observed through ErrorOf, which turns a thrown matrix_error into its text, so a
 * test can compare messages and treat an empty string as success. The tests share no state and can
 * run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "config/matrix.h"

namespace {

using Matrix = math::matrix<double>;

// The vector lives until the return, so the matrix must have copied the elements by then. The list
// must hold at least rows x cols values, because only a bare pointer is passed on.
Matrix FromRows(std::size_t rows, std::size_t cols, std::vector<double> values)
{
    return Matrix(rows, cols, values.data());
}

// A wrong size ends this helper before the loop can read past either operand, but the calling test
// goes on, since ASSERT returns from the current function only.
void ExpectMatrix(const Matrix& m, std::size_t rows, std::size_t cols, const std::vector<double>& values,
                  double tolerance = 0.0)
{
    ASSERT_EQ(m.RowNo(), rows);
    ASSERT_EQ(m.ColNo(), cols);
    for (std::size_t i = 0; i < rows; ++i)
        for (std::size_t j = 0; j < cols; ++j) {
            SCOPED_TRACE(std::to_string(i) + "," + std::to_string(j));
            // Tolerance 0 asks for exact equality, under which 0.0 and -0.0 match and a NaN
            // matches nothing.
            if (tolerance == 0.0)
                EXPECT_EQ(m(i, j), values[i * cols + j]);
            else
                EXPECT_NEAR(m(i, j), values[i * cols + j], tolerance);
        }
}

// Runs f and returns the text of the matrix_error it threw ("" if none).
std::string ErrorOf(const std::function<void()>& f)
{
    try {
        // Exceptions of other types are not caught here and fail the running test.
        f();
    } catch (const math::matrix_error& e) {
        return e.what();
    }
    return "";
}

TEST(Matrix, NewMatrixIsZeroOrCopiedFromSource)
{
    ExpectMatrix(Matrix(2, 3), 2, 3, {0, 0, 0, 0, 0, 0});
    ExpectMatrix(FromRows(2, 3, {1, 2, 3, 4, 5, 6}), 2, 3, {1, 2, 3, 4, 5, 6});
}

TEST(Matrix, CopiesShareUntilOneIsWritten)
{
    Matrix a = FromRows(2, 2, {1, 2, 3, 4});
    Matrix b = a;
    EXPECT_TRUE(a.IsShared());
    EXPECT_TRUE(b.IsShared());

    b(0, 1) = 20;   // the copy gets storage of its own
    EXPECT_FALSE(a.IsShared());
    ExpectMatrix(a, 2, 2, {1, 2, 3, 4});
    ExpectMatrix(b, 2, 2, {1, 20, 3, 4});

    Matrix c = a;
    a(1, 1) = 40;   // writing the first leaves the copy alone
    ExpectMatrix(c, 2, 2, {1, 2, 3, 4});
    ExpectMatrix(a, 2, 2, {1, 2, 3, 40});

    // The operations that change a matrix duplicate a shared one too.
    Matrix d = c;
    d.Null();
    ExpectMatrix(c, 2, 2, {1, 2, 3, 4});
    Matrix e = c;
    e.Unit();
    ExpectMatrix(c, 2, 2, {1, 2, 3, 4});
    Matrix f = c;
    f.Resize(2, 2);
    f(0, 0) = 9;
    ExpectMatrix(c, 2, 2, {1, 2, 3, 4});
    Matrix g = c;
    // The right operand swaps the columns: the first row becomes 1x0 + 2x1 = 2 and 1x1 + 2x0 = 1.
    g *= FromRows(2, 2, {0, 1, 1, 0});
    ExpectMatrix(c, 2, 2, {1, 2, 3, 4});
    ExpectMatrix(g, 2, 2, {2, 1, 4, 3});

    // Assignment releases the old storage and shares the new.
    Matrix h(5, 5);
    h = c;
    EXPECT_TRUE(c.IsShared());
    // Self-assignment must keep both the size and the values.
    h = h;
    ExpectMatrix(h, 2, 2, {1, 2, 3, 4});
}

TEST(Matrix, IndexOutOfRange)
{
    Matrix m(3, 2);
    // The const reference selects the const overload of operator(), so the reading and the writing
    // accessor are both checked.
    const Matrix& cm = m;
    struct Case {
        std::size_t row, col;
    };
    // Row and column need separate checks: (0, 2) would be flat position 2 of 6 and pass a test of
    // the position alone. The largest size_t would wrap to 0 if a check added 1 to it.
    const Case bad[] = {{3, 0}, {0, 2}, {3, 2}, {std::numeric_limits<std::size_t>::max(), 0}};
    for (const Case& c : bad) {
        SCOPED_TRACE(std::to_string(c.row) + "," + std::to_string(c.col));
        EXPECT_EQ(ErrorOf([&] { m(c.row, c.col) = 1; }), "Matrix index out of range!");
        EXPECT_EQ(ErrorOf([&] { (void)cm(c.row, c.col); }), "Matrix index out of range!");
    }
    EXPECT_EQ(ErrorOf([&] { m(2, 1) = 1; }), "");
    // After Unit shrinks 3 x 2 to 2 x 2, row 2 is out of range.
    m.Unit();
    EXPECT_EQ(ErrorOf([&] { m(2, 0) = 1; }), "Matrix index out of range!");
    EXPECT_EQ(ErrorOf([&] { (void)Matrix()(0, 0); }), "Matrix index out of range!");
}

TEST(Matrix, UnitAndNull)
{
    // Unit cuts the matrix to a square of the smaller dimension, whichever side is longer; Null
    // below keeps the size it finds.
    Matrix wide = FromRows(2, 3, {5, 5, 5, 5, 5, 5});
    wide.Unit();
    ExpectMatrix(wide, 2, 2, {1, 0, 0, 1});
    Matrix tall = FromRows(3, 2, {5, 5, 5, 5, 5, 5});
    tall.Unit();
    ExpectMatrix(tall, 2, 2, {1, 0, 0, 1});
    tall.Null();
    ExpectMatrix(tall, 2, 2, {0, 0, 0, 0});
}

TEST(Matrix, Transpose)
{
    const Matrix m = FromRows(2, 3, {1, 2, 3, 4, 5, 6});
    ExpectMatrix(m.Transpose(), 3, 2, {1, 4, 2, 5, 3, 6});
    ExpectMatrix(m, 2, 3, {1, 2, 3, 4, 5, 6});
}

TEST(Matrix, Multiplication)
{
    struct Case {
        const char* name;
        Matrix a, b;
        std::size_t rows, cols;
        std::vector<double> expected;
    };
    const Case cases[] = {
        {"3x3 by 3x1", FromRows(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 10}), FromRows(3, 1, {1, -1, 2}), 3, 1, {5, 11, 19}},
        {"2x3 by 3x2", FromRows(2, 3, {1, 2, 3, 4, 5, 6}), FromRows(3, 2, {7, 8, 9, 10, 11, 12}), 2, 2,
         {58, 64, 139, 154}},
        {"row by column", FromRows(1, 3, {1, 2, 3}), FromRows(3, 1, {4, 5, 6}), 1, 1, {32}},
        {"column by row", FromRows(2, 1, {1, 2}), FromRows(1, 2, {3, 4}), 2, 2, {3, 4, 6, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The copy shares storage with c.a, so *= must detach before writing; otherwise the c.a *
        // c.b below would start from a changed operand.
        Matrix a = c.a;
        a *= c.b;
        ExpectMatrix(a, c.rows, c.cols, c.expected);
        ExpectMatrix(c.a * c.b, c.rows, c.cols, c.expected);
    }

    Matrix a = FromRows(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 10});
    EXPECT_EQ(ErrorOf([&] { a *= Matrix(2, 1); }), "Inconsistent matrix sizes in multiplication!");
    ExpectMatrix(a, 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 10});   // untouched by the failure
    EXPECT_EQ(ErrorOf([&] { (void)(Matrix(3, 1) * Matrix(3, 1)); }), "Inconsistent matrix sizes in multiplication!");
    // A matrix multiplied by itself.
    Matrix s = FromRows(2, 2, {1, 1, 0, 1});
    // Both operands are the same storage, so writing results in place would corrupt values still
    // to be read. The upper right element is 1x1 + 1x1 = 2.
    s *= s;
    ExpectMatrix(s, 2, 2, {1, 2, 0, 1});
}

TEST(Matrix, Inverse)
{
    struct Case {
        const char* name;
        std::size_t n;
        std::vector<double> values;
        std::vector<double> inverse;
    };
    const Case cases[] = {
        {"row exchange at the first column", 2, {0, 1, 1, 0}, {0, 1, 1, 0}},
        {"diagonal", 3, {2, 0, 0, 0, 4, 0, 0, 0, 0.5}, {0.5, 0, 0, 0, 0.25, 0, 0, 0, 2}},
        {"general", 3, {2, 1, 1, 1, 3, 2, 1, 0, 0}, {0, 0, 1, -2, 1, 3, 3, -1, -5}},
        {"pivot below a zero diagonal", 3, {0, 2, 0, 1, 0, 0, 0, 0, 3}, {0, 1, 0, 0.5, 0, 0, 0, 0, 1.0 / 3}},
        {"one by one", 1, {4}, {0.25}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Matrix m(c.n, c.n, c.values.data());
        Matrix inv;
        // Stops the test if the inversion threw, as inv would then still be the default matrix.
        ASSERT_EQ(ErrorOf([&] { inv = m.Inverse(); }), "");
        ASSERT_EQ(inv.RowNo(), c.n);
        ASSERT_EQ(inv.ColNo(), c.n);
        ExpectMatrix(inv, c.n, c.n, c.inverse, 1e-15);
        // The operand is left as it was.
        ExpectMatrix(m, c.n, c.n, c.values);
    }
}

TEST(Matrix, InverseFailures)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        std::size_t rows, cols;
        std::vector<double> values;
        const char* error;
    };
    // Singularity shows up as a column with no usable pivot. For {1, 2, 2, 4}, taking twice the
    // first row from the second leaves 4 - 2x2 = 0.
    const Case cases[] = {
        {"dependent rows", 2, 2, {1, 2, 2, 4}, "Inversion of a singular matrix"},
        {"all zero", 3, 3, {0, 0, 0, 0, 0, 0, 0, 0, 0}, "Inversion of a singular matrix"},
        {"zero column after elimination", 3, 3, {1, 2, 3, 2, 4, 6, 0, 0, 1}, "Inversion of a singular matrix"},
        // A value that is not a number spreads through the elimination; the
        // result is a failure, never an inverse full of NaN.
        {"only not-a-number in the column", 2, 2, {nan, 1, nan, 2}, "Inversion of a singular matrix"},
        {"not-a-number beside a usable pivot", 2, 2, {nan, 1, 2, 0}, "Inversion of a singular matrix"},
        {"not-a-number off the diagonal", 2, 2, {1, nan, 0, 1}, "Inversion of a singular matrix"},
        {"not square", 2, 3, {1, 0, 0, 0, 1, 0}, "Inversion of a non-square matrix"},
        {"column", 3, 1, {1, 2, 3}, "Inversion of a non-square matrix"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Matrix m(c.rows, c.cols, c.values.data());
        EXPECT_EQ(ErrorOf([&] { (void)m.Inverse(); }), c.error);
    }
}

TEST(Matrix, InverseTimesMatrixIsIdentity)
{
    const Matrix m = FromRows(4, 4, {4, -2, 1, 3, 3, 6, -4, 2, 2, 1, 8, -5, 1, 7, -3, 9});
    Matrix p = m.Inverse();
    p *= m;
    // Rounding from the inversion and from the product adds up, hence a wider tolerance than for
    // the small inverses above.
    ExpectMatrix(p, 4, 4, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, 1e-14);
}

TEST(Matrix, Resize)
{
    Matrix m = FromRows(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    // Elements keep their row and column, not their flat position: the 4 at (1, 0) moves from
    // position 3 to position 4 when the rows grow to four columns.
    m.Resize(4, 4);
    ExpectMatrix(m, 4, 4, {1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 0});
    m.Resize(3, 3);
    ExpectMatrix(m, 3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    m.Resize(2, 4);
    ExpectMatrix(m, 2, 4, {1, 2, 3, 0, 4, 5, 6, 0});

    // Unit keeps the storage of 2 x 3; growing back must not bring the old
    // third column back.
    Matrix w = FromRows(2, 3, {5, 5, 5, 5, 5, 5});
    w.Unit();
    w.Resize(2, 3);
    ExpectMatrix(w, 2, 3, {1, 0, 0, 0, 1, 0});

    // Resizing a shared matrix leaves the other alone.
    Matrix a = FromRows(2, 2, {1, 2, 3, 4});
    Matrix b = a;
    b.Resize(1, 1);
    ExpectMatrix(a, 2, 2, {1, 2, 3, 4});
    ExpectMatrix(b, 1, 1, {1});
}

}  // namespace

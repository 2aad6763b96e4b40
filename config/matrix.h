// Small dense matrix with value semantics over shared storage.
//
// Copies share one reference-counted representation; the representation is
// duplicated only when a shared matrix is about to change (element access,
// Null, Unit, Resize). Failures throw math::matrix_error with a fixed text.
//
// The elimination and product loops are written once (math::detail) and used
// both by the matrix and by fixed-size callers that must not allocate, so
// both give bit-identical results.
#pragma once

#include <atomic>
#include <cmath>
#include <cstddef>
#include <memory>
#include <stdexcept>
#include <utility>

namespace math {

class matrix_error : public std::logic_error {
public:
    explicit matrix_error(const char* text) : std::logic_error(text) {}
};

inline constexpr const char* kMatrixIndexError = "Matrix index out of range!";
inline constexpr const char* kMatrixSizeError = "Inconsistent matrix sizes in multiplication!";
inline constexpr const char* kMatrixNonSquareError = "Inversion of a non-square matrix";
inline constexpr const char* kMatrixSingularError = "Inversion of a singular matrix";

namespace detail {

// out(i, j) = sum over k = 0 .. inner-1, in increasing k, of a(i, k) * b(k, j).
// out must not alias a or b.
template <class T, class A, class B, class Out>
void MultiplyInto(const A& a, const B& b, Out& out, std::size_t rows, std::size_t inner, std::size_t cols)
{
    for (std::size_t i = 0; i < rows; ++i) {
        for (std::size_t j = 0; j < cols; ++j) {
            T sum{};
            for (std::size_t k = 0; k < inner; ++k)
                sum += a(i, k) * b(k, j);
            out(i, j) = sum;
        }
    }
}

// Gauss-Jordan elimination with partial pivoting on the n x n matrix a, whose
// inverse is accumulated in r (which must hold the identity on entry). a ends
// as the identity. Throws matrix_error when no usable pivot exists.
template <class T, class A, class R>
void GaussJordan(A& a, R& r, std::size_t n)
{
    using std::abs;
    using std::isnan;
    for (std::size_t k = 0; k < n; ++k) {
        // The largest magnitude wins; the first of equal values stays; values
        // that are not numbers are never taken.
        std::size_t p = k;
        T best{};
        bool found = false;
        for (std::size_t i = k; i < n; ++i) {
            const T v = abs(a(i, k));
            if (isnan(v))
                continue;
            if (!found || v > best) {
                best = v;
                p = i;
                found = true;
            }
        }
        if (!found || a(p, k) == T{})
            throw matrix_error(kMatrixSingularError);
        if (p != k) {
            for (std::size_t j = 0; j < n; ++j) {
                std::swap(a(p, j), a(k, j));
                std::swap(r(p, j), r(k, j));
            }
        }
        const T pivot = a(k, k);
        for (std::size_t j = 0; j < n; ++j) {
            a(k, j) /= pivot;
            r(k, j) /= pivot;
        }
        for (std::size_t i = 0; i < n; ++i) {
            if (i == k)
                continue;
            const T f = a(i, k);
            for (std::size_t j = 0; j < n; ++j) {
                a(i, j) -= f * a(k, j);
                r(i, j) -= f * r(k, j);
            }
        }
    }
}

}  // namespace detail

template <class T>
class matrix {
public:
    // rows x cols; from source (row-major, rows * cols values) or all zero.
    explicit matrix(std::size_t rows = 0, std::size_t cols = 0, const T* source = nullptr)
        : rep_(new Rep(rows, cols))
    {
        if (source) {
            for (std::size_t i = 0; i < rows * cols; ++i)
                rep_->data[i] = source[i];
        }
    }
    matrix(const matrix& other) noexcept : rep_(other.rep_) { ++rep_->refs; }
    matrix& operator=(const matrix& other) noexcept
    {
        if (rep_ != other.rep_) {
            ++other.rep_->refs;
            Release();
            rep_ = other.rep_;
        }
        return *this;
    }
    ~matrix() { Release(); }

    std::size_t RowNo() const { return rep_->rows; }
    std::size_t ColNo() const { return rep_->cols; }

    // Element access; a shared representation is duplicated first so the
    // reference belongs to this matrix alone.
    T& operator()(std::size_t row, std::size_t col)
    {
        CheckIndex(row, col);
        MakeUnique();
        return rep_->at(row, col);
    }
    // Reading never duplicates.
    const T& operator()(std::size_t row, std::size_t col) const
    {
        CheckIndex(row, col);
        return rep_->at(row, col);
    }

    // True while this matrix shares its representation with another.
    bool IsShared() const { return rep_->refs > 1; }

    void Null()
    {
        MakeUnique();
        for (std::size_t i = 0; i < rep_->rows; ++i)
            for (std::size_t j = 0; j < rep_->cols; ++j)
                rep_->at(i, j) = T{};
    }

    // Square identity of min(rows, cols).
    void Unit()
    {
        MakeUnique();
        const std::size_t n = rep_->rows < rep_->cols ? rep_->rows : rep_->cols;
        rep_->rows = n;
        rep_->cols = n;
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j)
                rep_->at(i, j) = i == j ? T(1) : T{};
    }

    matrix Transpose() const
    {
        matrix t(rep_->cols, rep_->rows);
        for (std::size_t i = 0; i < rep_->rows; ++i)
            for (std::size_t j = 0; j < rep_->cols; ++j)
                t.rep_->at(j, i) = rep_->at(i, j);
        return t;
    }

    // this = this x other.
    matrix& operator*=(const matrix& other)
    {
        if (rep_->cols != other.rep_->rows)
            throw matrix_error(kMatrixSizeError);
        matrix product(rep_->rows, other.rep_->cols);
        Rep& a = *rep_;
        Rep& b = *other.rep_;
        Rep& out = *product.rep_;
        detail::MultiplyInto<T>(a, b, out, a.rows, a.cols, b.cols);
        *this = product;
        return *this;
    }

    // The inverse by Gauss-Jordan elimination. This matrix is left unchanged:
    // the elimination runs on a private copy.
    matrix Inverse() const
    {
        if (rep_->rows != rep_->cols)
            throw matrix_error(kMatrixNonSquareError);
        const std::size_t n = rep_->rows;
        matrix a(n, n);
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = 0; j < n; ++j)
                a.rep_->at(i, j) = rep_->at(i, j);
        matrix r(n, n);
        r.Unit();
        detail::GaussJordan<T>(*a.rep_, *r.rep_, n);
        return r;
    }

    // New logical size; elements inside both sizes keep their values, all
    // others are 0.
    void Resize(std::size_t rows, std::size_t cols)
    {
        Rep& old = *rep_;
        if (old.allocRows == rows && old.allocCols == cols && old.refs == 1) {
            for (std::size_t i = 0; i < rows; ++i)
                for (std::size_t j = 0; j < cols; ++j)
                    if (i >= old.rows || j >= old.cols)
                        old.at(i, j) = T{};
            old.rows = rows;
            old.cols = cols;
            return;
        }
        matrix fresh(rows, cols);
        const std::size_t keepRows = old.rows < rows ? old.rows : rows;
        const std::size_t keepCols = old.cols < cols ? old.cols : cols;
        for (std::size_t i = 0; i < keepRows; ++i)
            for (std::size_t j = 0; j < keepCols; ++j)
                fresh.rep_->at(i, j) = old.at(i, j);
        *this = fresh;
    }

private:
    struct Rep {
        Rep(std::size_t r, std::size_t c)
            : data(new T[r * c]()), rows(r), cols(c), allocRows(r), allocCols(c) {}
        T& at(std::size_t i, std::size_t j) { return data[i * allocCols + j]; }
        const T& at(std::size_t i, std::size_t j) const { return data[i * allocCols + j]; }
        T& operator()(std::size_t i, std::size_t j) { return at(i, j); }
        const T& operator()(std::size_t i, std::size_t j) const { return at(i, j); }

        std::unique_ptr<T[]> data;
        std::size_t rows, cols;
        std::size_t allocRows, allocCols;
        // Atomic so that copies released on different threads free once.
        std::atomic<std::size_t> refs{1};
    };

    void CheckIndex(std::size_t row, std::size_t col) const
    {
        if (row >= rep_->rows || col >= rep_->cols)
            throw matrix_error(kMatrixIndexError);
    }

    void MakeUnique()
    {
        if (rep_->refs == 1)
            return;
        Rep* copy = new Rep(rep_->allocRows, rep_->allocCols);
        copy->rows = rep_->rows;
        copy->cols = rep_->cols;
        for (std::size_t i = 0; i < rep_->allocRows * rep_->allocCols; ++i)
            copy->data[i] = rep_->data[i];
        Release();
        rep_ = copy;
    }

    void Release() noexcept
    {
        if (--rep_->refs == 0)
            delete rep_;
    }

    Rep* rep_;
};

// The product of two matrices.
template <class T>
matrix<T> operator*(const matrix<T>& a, const matrix<T>& b)
{
    matrix<T> r = a;
    r *= b;
    return r;
}

}  // namespace math

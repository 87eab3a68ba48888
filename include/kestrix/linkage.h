/* Kestrix: how the public headers declare what they offer.
 *
 * Everything a door calls is declared between KX_BEGIN_DECLS and
 * KX_END_DECLS: C linkage, so that C and C++ doors link the same symbols,
 * and default visibility, the only symbols the shared library exports.
 * KX_NORETURN and KX_PRINTF are the C11 and C++ spellings of what the
 * compiler should know about an operation. */
#ifndef KESTRIX_LINKAGE_H
#define KESTRIX_LINKAGE_H

#if defined(__GNUC__)
#define KX_VISIBLE_BEGIN _Pragma("GCC visibility push(default)")
#define KX_VISIBLE_END _Pragma("GCC visibility pop")
#define KX_PRINTF(format_index, first_argument) __attribute__((format(printf, format_index, first_argument)))
#else
#define KX_VISIBLE_BEGIN
#define KX_VISIBLE_END
#define KX_PRINTF(format_index, first_argument)
#endif

#if defined(__cplusplus)
#define KX_BEGIN_DECLS extern "C" { KX_VISIBLE_BEGIN
#define KX_END_DECLS KX_VISIBLE_END }
#define KX_NORETURN [[noreturn]]
#else
#define KX_BEGIN_DECLS KX_VISIBLE_BEGIN
#define KX_END_DECLS KX_VISIBLE_END
#define KX_NORETURN _Noreturn
#endif

#endif

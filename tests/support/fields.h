// The fields of a plain record, reached without naming them: how many an
// aggregate has (FieldCount) and a tuple of references to them (FieldsOf),
// by structured binding. The reset tests use it to move every field of every
// state record away from its start value, so a field added to a record is
// covered without touching the test. Records of up to kMaxFields fields
// whose members are not C arrays (an array member would count once per
// element); a bigger record stops the build here.
#pragma once

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

namespace testsupport {

// Two compile-time tools share this limit: the count tries ever longer initialiser lists until one
// fails, and FieldsOf picks the structured binding with that many names. MoveAway then walks the
// resulting tuple, calling itself for each field, so nested records are reached too. Nothing
// derives the macros or branches below from this number. Raising it to 97 takes a TV_FIELDS_97,
// its branch in FieldsOf and its #undef as well; otherwise a record of 97 fields passes the check
// and FieldsOf finds no branch for it.
inline constexpr std::size_t kMaxFields = 96;

namespace fields_detail {

// Converts to anything: T{Any{}, ...} compiles for as many initialisers as T
// has fields, and no more.
struct Any {
  // T is deduced from the field being initialised, so one Any fits a number, a string or a whole
  // nested record, which therefore counts as one field. No conversion can yield a C array, so
  // there the initialisers spread over its elements instead. A declaration is enough because it is
  // used only inside a requires expression, which is never evaluated.
  template <class T>
  operator T() const;  // NOLINT: implicit by design; never defined
};

template <class T, std::size_t... I>
constexpr bool InitialisableWith(std::index_sequence<I...>) {
  // An initialiser list that does not fit makes this false instead of stopping the build, since
  // the expression depends on T. The comma expression drops each index and leaves one Any in its
  // place; the cast to void marks the index as deliberately unused.
  return requires {
    T{(static_cast<void>(I), Any{})...};
  };
}

// Finds the field count by trying one initialiser more than the N known to fit. For a record of
// two fields, N = 0 tries one and N = 1 tries two, which both fit; N = 2 tries three, which fails,
// so the result is 2. A record with no fields already fails at one initialiser and gives 0.
template <class T, std::size_t N = 0>
constexpr std::size_t Count() {
  // Ends the recursion for records that are too big. With 96 fields, N = 96 tries 97 initialisers,
  // fails and returns 96; with 97 or more it goes on to N = 97 and stops here. A result of 97 thus
  // means "more than the limit", not an exact count.
  if constexpr (N > kMaxFields) {
    return N;
  } else if constexpr (!InitialisableWith<T>(std::make_index_sequence<N + 1>{})) {
    // N initialisers fitted and N + 1 did not, so N is the number of fields.
    return N;
  } else {
    // This has to stay in a discarded branch of the if constexpr: with a plain if, Count<T, N + 1>
    // would be instantiated whatever the outcome, and the recursion would have no end.
    return Count<T, N + 1>();
  }
}

}  // namespace fields_detail

// The checked way to the count: FieldsOf relies on both assertions here having passed before it
// chooses a branch.
template <class T>
constexpr std::size_t FieldCount() {
  // For a class with constructors the braced list would be matched against their parameters, and
  // the count would say nothing about its fields.
  static_assert(std::is_aggregate_v<T>, "FieldsOf reaches the fields of plain records only");
  constexpr std::size_t n = fields_detail::Count<T>();
  // Count stops at kMaxFields + 1, which is just enough for this to tell a record that is too big
  // from one that fills the limit exactly.
  static_assert(n <= kMaxFields, "a record with more fields than kMaxFields: raise it");
  return n;
}

// clang-format off

#define TV_FIELDS_1 f1
// Each list is the one before it plus one name, so TV_FIELDS_3 expands to f1, f2, f3. The same
// macro serves twice in a branch of FieldsOf, first to declare the names and then to pass them on,
// which keeps number and order alike in both places.
#define TV_FIELDS_2 TV_FIELDS_1, f2
#define TV_FIELDS_3 TV_FIELDS_2, f3
#define TV_FIELDS_4 TV_FIELDS_3, f4
#define TV_FIELDS_5 TV_FIELDS_4, f5
#define TV_FIELDS_6 TV_FIELDS_5, f6
#define TV_FIELDS_7 TV_FIELDS_6, f7
#define TV_FIELDS_8 TV_FIELDS_7, f8
#define TV_FIELDS_9 TV_FIELDS_8, f9
#define TV_FIELDS_10 TV_FIELDS_9, f10
#define TV_FIELDS_11 TV_FIELDS_10, f11
#define TV_FIELDS_12 TV_FIELDS_11, f12
#define TV_FIELDS_13 TV_FIELDS_12, f13
#define TV_FIELDS_14 TV_FIELDS_13, f14
#define TV_FIELDS_15 TV_FIELDS_14, f15
#define TV_FIELDS_16 TV_FIELDS_15, f16
#define TV_FIELDS_17 TV_FIELDS_16, f17
#define TV_FIELDS_18 TV_FIELDS_17, f18
#define TV_FIELDS_19 TV_FIELDS_18, f19
#define TV_FIELDS_20 TV_FIELDS_19, f20
#define TV_FIELDS_21 TV_FIELDS_20, f21
#define TV_FIELDS_22 TV_FIELDS_21, f22
#define TV_FIELDS_23 TV_FIELDS_22, f23
#define TV_FIELDS_24 TV_FIELDS_23, f24
#define TV_FIELDS_25 TV_FIELDS_24, f25
#define TV_FIELDS_26 TV_FIELDS_25, f26
#define TV_FIELDS_27 TV_FIELDS_26, f27
#define TV_FIELDS_28 TV_FIELDS_27, f28
#define TV_FIELDS_29 TV_FIELDS_28, f29
#define TV_FIELDS_30 TV_FIELDS_29, f30
#define TV_FIELDS_31 TV_FIELDS_30, f31
#define TV_FIELDS_32 TV_FIELDS_31, f32
#define TV_FIELDS_33 TV_FIELDS_32, f33
#define TV_FIELDS_34 TV_FIELDS_33, f34
#define TV_FIELDS_35 TV_FIELDS_34, f35
#define TV_FIELDS_36 TV_FIELDS_35, f36
#define TV_FIELDS_37 TV_FIELDS_36, f37
#define TV_FIELDS_38 TV_FIELDS_37, f38
#define TV_FIELDS_39 TV_FIELDS_38, f39
#define TV_FIELDS_40 TV_FIELDS_39, f40
#define TV_FIELDS_41 TV_FIELDS_40, f41
#define TV_FIELDS_42 TV_FIELDS_41, f42
#define TV_FIELDS_43 TV_FIELDS_42, f43
#define TV_FIELDS_44 TV_FIELDS_43, f44
#define TV_FIELDS_45 TV_FIELDS_44, f45
#define TV_FIELDS_46 TV_FIELDS_45, f46
#define TV_FIELDS_47 TV_FIELDS_46, f47
#define TV_FIELDS_48 TV_FIELDS_47, f48
#define TV_FIELDS_49 TV_FIELDS_48, f49
#define TV_FIELDS_50 TV_FIELDS_49, f50
#define TV_FIELDS_51 TV_FIELDS_50, f51
#define TV_FIELDS_52 TV_FIELDS_51, f52
#define TV_FIELDS_53 TV_FIELDS_52, f53
#define TV_FIELDS_54 TV_FIELDS_53, f54
#define TV_FIELDS_55 TV_FIELDS_54, f55
#define TV_FIELDS_56 TV_FIELDS_55, f56
#define TV_FIELDS_57 TV_FIELDS_56, f57
#define TV_FIELDS_58 TV_FIELDS_57, f58
#define TV_FIELDS_59 TV_FIELDS_58, f59
#define TV_FIELDS_60 TV_FIELDS_59, f60
#define TV_FIELDS_61 TV_FIELDS_60, f61
#define TV_FIELDS_62 TV_FIELDS_61, f62
#define TV_FIELDS_63 TV_FIELDS_62, f63
#define TV_FIELDS_64 TV_FIELDS_63, f64
#define TV_FIELDS_65 TV_FIELDS_64, f65
#define TV_FIELDS_66 TV_FIELDS_65, f66
#define TV_FIELDS_67 TV_FIELDS_66, f67
#define TV_FIELDS_68 TV_FIELDS_67, f68
#define TV_FIELDS_69 TV_FIELDS_68, f69
#define TV_FIELDS_70 TV_FIELDS_69, f70
#define TV_FIELDS_71 TV_FIELDS_70, f71
#define TV_FIELDS_72 TV_FIELDS_71, f72
#define TV_FIELDS_73 TV_FIELDS_72, f73
#define TV_FIELDS_74 TV_FIELDS_73, f74
#define TV_FIELDS_75 TV_FIELDS_74, f75
#define TV_FIELDS_76 TV_FIELDS_75, f76
#define TV_FIELDS_77 TV_FIELDS_76, f77
#define TV_FIELDS_78 TV_FIELDS_77, f78
#define TV_FIELDS_79 TV_FIELDS_78, f79
#define TV_FIELDS_80 TV_FIELDS_79, f80
#define TV_FIELDS_81 TV_FIELDS_80, f81
#define TV_FIELDS_82 TV_FIELDS_81, f82
#define TV_FIELDS_83 TV_FIELDS_82, f83
#define TV_FIELDS_84 TV_FIELDS_83, f84
#define TV_FIELDS_85 TV_FIELDS_84, f85
#define TV_FIELDS_86 TV_FIELDS_85, f86
#define TV_FIELDS_87 TV_FIELDS_86, f87
#define TV_FIELDS_88 TV_FIELDS_87, f88
#define TV_FIELDS_89 TV_FIELDS_88, f89
#define TV_FIELDS_90 TV_FIELDS_89, f90
#define TV_FIELDS_91 TV_FIELDS_90, f91
#define TV_FIELDS_92 TV_FIELDS_91, f92
#define TV_FIELDS_93 TV_FIELDS_92, f93
#define TV_FIELDS_94 TV_FIELDS_93, f94
#define TV_FIELDS_95 TV_FIELDS_94, f95
// The last list has to reach kMaxFields names, as the count lets a record of that size through.
#define TV_FIELDS_96 TV_FIELDS_95, f96
// clang-format on

// A tuple of references to the fields of `r`, in declaration order.
template <class T>
auto FieldsOf(T& r) {
  // For a const record T is deduced as const, and the count is taken on the plain type. The
  // bindings below still see the const, so the tuple then holds references to const fields.
  constexpr std::size_t n = FieldCount<std::remove_const_t<T>>();
  // A structured binding must name exactly as many fields as the record has, so only the branch
  // for n may be compiled; if constexpr discards the others. That also lets each branch return a
  // tuple type of its own. There is no closing else, because FieldCount has already stopped the
  // build for a count above the limit.
  if constexpr (n == 0) {
    // A record without fields gives an empty tuple, over which MoveAway's std::apply does nothing.
    return std::tie();
  } else if constexpr (n == 1) {
    // The reference matters here and in the branches below: with plain auto the names would stand
    // for the fields of a copy, and changes made through the tuple would not reach r.
    auto& [TV_FIELDS_1] = r;
    // std::tie stores references, not values, so the tuple may be used only as long as the record
    // itself lives.
    return std::tie(TV_FIELDS_1);
  } else if constexpr (n == 2) {
    // Structured binding also asks that the fields all sit in one class: a record that adds fields
    // to those of a base class is counted but cannot be taken apart here.
    auto& [TV_FIELDS_2] = r;
    return std::tie(TV_FIELDS_2);
  } else if constexpr (n == 3) {
    auto& [TV_FIELDS_3] = r;
    return std::tie(TV_FIELDS_3);
  } else if constexpr (n == 4) {
    auto& [TV_FIELDS_4] = r;
    return std::tie(TV_FIELDS_4);
  } else if constexpr (n == 5) {
    auto& [TV_FIELDS_5] = r;
    return std::tie(TV_FIELDS_5);
  } else if constexpr (n == 6) {
    auto& [TV_FIELDS_6] = r;
    return std::tie(TV_FIELDS_6);
  } else if constexpr (n == 7) {
    auto& [TV_FIELDS_7] = r;
    return std::tie(TV_FIELDS_7);
  } else if constexpr (n == 8) {
    auto& [TV_FIELDS_8] = r;
    return std::tie(TV_FIELDS_8);
  } else if constexpr (n == 9) {
    auto& [TV_FIELDS_9] = r;
    return std::tie(TV_FIELDS_9);
  } else if constexpr (n == 10) {
    auto& [TV_FIELDS_10] = r;
    return std::tie(TV_FIELDS_10);
  } else if constexpr (n == 11) {
    auto& [TV_FIELDS_11] = r;
    return std::tie(TV_FIELDS_11);
  } else if constexpr (n == 12) {
    auto& [TV_FIELDS_12] = r;
    return std::tie(TV_FIELDS_12);
  } else if constexpr (n == 13) {
    auto& [TV_FIELDS_13] = r;
    return std::tie(TV_FIELDS_13);
  } else if constexpr (n == 14) {
    auto& [TV_FIELDS_14] = r;
    return std::tie(TV_FIELDS_14);
  } else if constexpr (n == 15) {
    auto& [TV_FIELDS_15] = r;
    return std::tie(TV_FIELDS_15);
  } else if constexpr (n == 16) {
    auto& [TV_FIELDS_16] = r;
    return std::tie(TV_FIELDS_16);
  } else if constexpr (n == 17) {
    auto& [TV_FIELDS_17] = r;
    return std::tie(TV_FIELDS_17);
  } else if constexpr (n == 18) {
    auto& [TV_FIELDS_18] = r;
    return std::tie(TV_FIELDS_18);
  } else if constexpr (n == 19) {
    auto& [TV_FIELDS_19] = r;
    return std::tie(TV_FIELDS_19);
  } else if constexpr (n == 20) {
    auto& [TV_FIELDS_20] = r;
    return std::tie(TV_FIELDS_20);
  } else if constexpr (n == 21) {
    auto& [TV_FIELDS_21] = r;
    return std::tie(TV_FIELDS_21);
  } else if constexpr (n == 22) {
    auto& [TV_FIELDS_22] = r;
    return std::tie(TV_FIELDS_22);
  } else if constexpr (n == 23) {
    auto& [TV_FIELDS_23] = r;
    return std::tie(TV_FIELDS_23);
  } else if constexpr (n == 24) {
    auto& [TV_FIELDS_24] = r;
    return std::tie(TV_FIELDS_24);
  } else if constexpr (n == 25) {
    auto& [TV_FIELDS_25] = r;
    return std::tie(TV_FIELDS_25);
  } else if constexpr (n == 26) {
    auto& [TV_FIELDS_26] = r;
    return std::tie(TV_FIELDS_26);
  } else if constexpr (n == 27) {
    auto& [TV_FIELDS_27] = r;
    return std::tie(TV_FIELDS_27);
  } else if constexpr (n == 28) {
    auto& [TV_FIELDS_28] = r;
    return std::tie(TV_FIELDS_28);
  } else if constexpr (n == 29) {
    auto& [TV_FIELDS_29] = r;
    return std::tie(TV_FIELDS_29);
  } else if constexpr (n == 30) {
    auto& [TV_FIELDS_30] = r;
    return std::tie(TV_FIELDS_30);
  } else if constexpr (n == 31) {
    auto& [TV_FIELDS_31] = r;
    return std::tie(TV_FIELDS_31);
  } else if constexpr (n == 32) {
    auto& [TV_FIELDS_32] = r;
    return std::tie(TV_FIELDS_32);
  } else if constexpr (n == 33) {
    auto& [TV_FIELDS_33] = r;
    return std::tie(TV_FIELDS_33);
  } else if constexpr (n == 34) {
    auto& [TV_FIELDS_34] = r;
    return std::tie(TV_FIELDS_34);
  } else if constexpr (n == 35) {
    auto& [TV_FIELDS_35] = r;
    return std::tie(TV_FIELDS_35);
  } else if constexpr (n == 36) {
    auto& [TV_FIELDS_36] = r;
    return std::tie(TV_FIELDS_36);
  } else if constexpr (n == 37) {
    auto& [TV_FIELDS_37] = r;
    return std::tie(TV_FIELDS_37);
  } else if constexpr (n == 38) {
    auto& [TV_FIELDS_38] = r;
    return std::tie(TV_FIELDS_38);
  } else if constexpr (n == 39) {
    auto& [TV_FIELDS_39] = r;
    return std::tie(TV_FIELDS_39);
  } else if constexpr (n == 40) {
    auto& [TV_FIELDS_40] = r;
    return std::tie(TV_FIELDS_40);
  } else if constexpr (n == 41) {
    auto& [TV_FIELDS_41] = r;
    return std::tie(TV_FIELDS_41);
  } else if constexpr (n == 42) {
    auto& [TV_FIELDS_42] = r;
    return std::tie(TV_FIELDS_42);
  } else if constexpr (n == 43) {
    auto& [TV_FIELDS_43] = r;
    return std::tie(TV_FIELDS_43);
  } else if constexpr (n == 44) {
    auto& [TV_FIELDS_44] = r;
    return std::tie(TV_FIELDS_44);
  } else if constexpr (n == 45) {
    auto& [TV_FIELDS_45] = r;
    return std::tie(TV_FIELDS_45);
  } else if constexpr (n == 46) {
    auto& [TV_FIELDS_46] = r;
    return std::tie(TV_FIELDS_46);
  } else if constexpr (n == 47) {
    auto& [TV_FIELDS_47] = r;
    return std::tie(TV_FIELDS_47);
  } else if constexpr (n == 48) {
    auto& [TV_FIELDS_48] = r;
    return std::tie(TV_FIELDS_48);
  } else if constexpr (n == 49) {
    auto& [TV_FIELDS_49] = r;
    return std::tie(TV_FIELDS_49);
  } else if constexpr (n == 50) {
    auto& [TV_FIELDS_50] = r;
    return std::tie(TV_FIELDS_50);
  } else if constexpr (n == 51) {
    auto& [TV_FIELDS_51] = r;
    return std::tie(TV_FIELDS_51);
  } else if constexpr (n == 52) {
    auto& [TV_FIELDS_52] = r;
    return std::tie(TV_FIELDS_52);
  } else if constexpr (n == 53) {
    auto& [TV_FIELDS_53] = r;
    return std::tie(TV_FIELDS_53);
  } else if constexpr (n == 54) {
    auto& [TV_FIELDS_54] = r;
    return std::tie(TV_FIELDS_54);
  } else if constexpr (n == 55) {
    auto& [TV_FIELDS_55] = r;
    return std::tie(TV_FIELDS_55);
  } else if constexpr (n == 56) {
    auto& [TV_FIELDS_56] = r;
    return std::tie(TV_FIELDS_56);
  } else if constexpr (n == 57) {
    auto& [TV_FIELDS_57] = r;
    return std::tie(TV_FIELDS_57);
  } else if constexpr (n == 58) {
    auto& [TV_FIELDS_58] = r;
    return std::tie(TV_FIELDS_58);
  } else if constexpr (n == 59) {
    auto& [TV_FIELDS_59] = r;
    return std::tie(TV_FIELDS_59);
  } else if constexpr (n == 60) {
    auto& [TV_FIELDS_60] = r;
    return std::tie(TV_FIELDS_60);
  } else if constexpr (n == 61) {
    auto& [TV_FIELDS_61] = r;
    return std::tie(TV_FIELDS_61);
  } else if constexpr (n == 62) {
    auto& [TV_FIELDS_62] = r;
    return std::tie(TV_FIELDS_62);
  } else if constexpr (n == 63) {
    auto& [TV_FIELDS_63] = r;
    return std::tie(TV_FIELDS_63);
  } else if constexpr (n == 64) {
    auto& [TV_FIELDS_64] = r;
    return std::tie(TV_FIELDS_64);
  } else if constexpr (n == 65) {
    auto& [TV_FIELDS_65] = r;
    return std::tie(TV_FIELDS_65);
  } else if constexpr (n == 66) {
    auto& [TV_FIELDS_66] = r;
    return std::tie(TV_FIELDS_66);
  } else if constexpr (n == 67) {
    auto& [TV_FIELDS_67] = r;
    return std::tie(TV_FIELDS_67);
  } else if constexpr (n == 68) {
    auto& [TV_FIELDS_68] = r;
    return std::tie(TV_FIELDS_68);
  } else if constexpr (n == 69) {
    auto& [TV_FIELDS_69] = r;
    return std::tie(TV_FIELDS_69);
  } else if constexpr (n == 70) {
    auto& [TV_FIELDS_70] = r;
    return std::tie(TV_FIELDS_70);
  } else if constexpr (n == 71) {
    auto& [TV_FIELDS_71] = r;
    return std::tie(TV_FIELDS_71);
  } else if constexpr (n == 72) {
    auto& [TV_FIELDS_72] = r;
    return std::tie(TV_FIELDS_72);
  } else if constexpr (n == 73) {
    auto& [TV_FIELDS_73] = r;
    return std::tie(TV_FIELDS_73);
  } else if constexpr (n == 74) {
    auto& [TV_FIELDS_74] = r;
    return std::tie(TV_FIELDS_74);
  } else if constexpr (n == 75) {
    auto& [TV_FIELDS_75] = r;
    return std::tie(TV_FIELDS_75);
  } else if constexpr (n == 76) {
    auto& [TV_FIELDS_76] = r;
    return std::tie(TV_FIELDS_76);
  } else if constexpr (n == 77) {
    auto& [TV_FIELDS_77] = r;
    return std::tie(TV_FIELDS_77);
  } else if constexpr (n == 78) {
    auto& [TV_FIELDS_78] = r;
    return std::tie(TV_FIELDS_78);
  } else if constexpr (n == 79) {
    auto& [TV_FIELDS_79] = r;
    return std::tie(TV_FIELDS_79);
  } else if constexpr (n == 80) {
    auto& [TV_FIELDS_80] = r;
    return std::tie(TV_FIELDS_80);
  } else if constexpr (n == 81) {
    auto& [TV_FIELDS_81] = r;
    return std::tie(TV_FIELDS_81);
  } else if constexpr (n == 82) {
    auto& [TV_FIELDS_82] = r;
    return std::tie(TV_FIELDS_82);
  } else if constexpr (n == 83) {
    auto& [TV_FIELDS_83] = r;
    return std::tie(TV_FIELDS_83);
  } else if constexpr (n == 84) {
    auto& [TV_FIELDS_84] = r;
    return std::tie(TV_FIELDS_84);
  } else if constexpr (n == 85) {
    auto& [TV_FIELDS_85] = r;
    return std::tie(TV_FIELDS_85);
  } else if constexpr (n == 86) {
    auto& [TV_FIELDS_86] = r;
    return std::tie(TV_FIELDS_86);
  } else if constexpr (n == 87) {
    auto& [TV_FIELDS_87] = r;
    return std::tie(TV_FIELDS_87);
  } else if constexpr (n == 88) {
    auto& [TV_FIELDS_88] = r;
    return std::tie(TV_FIELDS_88);
  } else if constexpr (n == 89) {
    auto& [TV_FIELDS_89] = r;
    return std::tie(TV_FIELDS_89);
  } else if constexpr (n == 90) {
    auto& [TV_FIELDS_90] = r;
    return std::tie(TV_FIELDS_90);
  } else if constexpr (n == 91) {
    auto& [TV_FIELDS_91] = r;
    return std::tie(TV_FIELDS_91);
  } else if constexpr (n == 92) {
    auto& [TV_FIELDS_92] = r;
    return std::tie(TV_FIELDS_92);
  } else if constexpr (n == 93) {
    auto& [TV_FIELDS_93] = r;
    return std::tie(TV_FIELDS_93);
  } else if constexpr (n == 94) {
    auto& [TV_FIELDS_94] = r;
    return std::tie(TV_FIELDS_94);
  } else if constexpr (n == 95) {
    auto& [TV_FIELDS_95] = r;
    return std::tie(TV_FIELDS_95);
  } else if constexpr (n == 96) {
    // The branch for a record that fills the limit; it has to stay in step with kMaxFields.
    auto& [TV_FIELDS_96] = r;
    return std::tie(TV_FIELDS_96);
  }
}

// clang-format off
#undef TV_FIELDS_1
#undef TV_FIELDS_2
#undef TV_FIELDS_3
#undef TV_FIELDS_4
#undef TV_FIELDS_5
#undef TV_FIELDS_6
#undef TV_FIELDS_7
#undef TV_FIELDS_8
#undef TV_FIELDS_9
#undef TV_FIELDS_10
#undef TV_FIELDS_11
#undef TV_FIELDS_12
#undef TV_FIELDS_13
#undef TV_FIELDS_14
#undef TV_FIELDS_15
#undef TV_FIELDS_16
#undef TV_FIELDS_17
#undef TV_FIELDS_18
#undef TV_FIELDS_19
#undef TV_FIELDS_20
#undef TV_FIELDS_21
#undef TV_FIELDS_22
#undef TV_FIELDS_23
#undef TV_FIELDS_24
#undef TV_FIELDS_25
#undef TV_FIELDS_26
#undef TV_FIELDS_27
#undef TV_FIELDS_28
#undef TV_FIELDS_29
#undef TV_FIELDS_30
#undef TV_FIELDS_31
#undef TV_FIELDS_32
#undef TV_FIELDS_33
#undef TV_FIELDS_34
#undef TV_FIELDS_35
#undef TV_FIELDS_36
#undef TV_FIELDS_37
#undef TV_FIELDS_38
#undef TV_FIELDS_39
#undef TV_FIELDS_40
#undef TV_FIELDS_41
#undef TV_FIELDS_42
#undef TV_FIELDS_43
#undef TV_FIELDS_44
#undef TV_FIELDS_45
#undef TV_FIELDS_46
#undef TV_FIELDS_47
#undef TV_FIELDS_48
#undef TV_FIELDS_49
#undef TV_FIELDS_50
#undef TV_FIELDS_51
#undef TV_FIELDS_52
#undef TV_FIELDS_53
#undef TV_FIELDS_54
#undef TV_FIELDS_55
#undef TV_FIELDS_56
#undef TV_FIELDS_57
#undef TV_FIELDS_58
#undef TV_FIELDS_59
#undef TV_FIELDS_60
#undef TV_FIELDS_61
#undef TV_FIELDS_62
#undef TV_FIELDS_63
#undef TV_FIELDS_64
#undef TV_FIELDS_65
#undef TV_FIELDS_66
#undef TV_FIELDS_67
#undef TV_FIELDS_68
#undef TV_FIELDS_69
#undef TV_FIELDS_70
#undef TV_FIELDS_71
#undef TV_FIELDS_72
#undef TV_FIELDS_73
#undef TV_FIELDS_74
#undef TV_FIELDS_75
#undef TV_FIELDS_76
#undef TV_FIELDS_77
#undef TV_FIELDS_78
#undef TV_FIELDS_79
#undef TV_FIELDS_80
#undef TV_FIELDS_81
#undef TV_FIELDS_82
#undef TV_FIELDS_83
#undef TV_FIELDS_84
#undef TV_FIELDS_85
#undef TV_FIELDS_86
#undef TV_FIELDS_87
#undef TV_FIELDS_88
#undef TV_FIELDS_89
#undef TV_FIELDS_90
#undef TV_FIELDS_91
#undef TV_FIELDS_92
#undef TV_FIELDS_93
#undef TV_FIELDS_94
#undef TV_FIELDS_95
#undef TV_FIELDS_96
// clang-format on

// Moves a value away from the value it has: a different value of the same
// type, whatever it was (booleans flip, numbers and enumerators change, texts
// and strings become empty or "x", pointers null or not, each element of an
// array and each field of a record in turn). A type it does not know stops
// the build here.
template <class T>
void MoveAway(T& v);

namespace fields_detail {

// Always false, but dependent on a type, so that the static_assert in MoveAway's last branch fires
// only when that branch is instantiated for some type and not whenever the header is read.
template <class>
inline constexpr bool kUnknown = false;

// Supplies a function of the very type a function pointer asks for. The general template is left
// without a body, so a pointer type that the specialisation does not match, such as one to a
// noexcept function, stops the build.
template <class F>
struct Elsewhere;
template <class R, class... A>
struct Elsewhere<R (*)(A...)> {
  // Exists for its address, which is not null and can be assigned to the pointer without a cast.
  // It can also be called: it ignores its arguments and returns an empty value.
  static R Call(A...) {
    // The test is needed because R{} cannot be returned when R is void; the function then simply
    // ends.
    if constexpr (!std::is_void_v<R>) return R{};
  }
};

// Gives object pointers of any type a target that is not null. Only its address is meant to be
// used: it is a single char, so reading a bigger type through such a pointer would run past it.
// Being inline, it is one object for the whole program.
inline char g_somewhere;

}  // namespace fields_detail

// The order of the tests is part of the logic, as many types would pass more than one. bool is
// arithmetic too, a function pointer is also a pointer, std::string has begin and end like an
// array, and std::array is an aggregate like a record. The narrower case therefore stands first,
// and a new type has to be placed with that in mind.
template <class T>
void MoveAway(T& v) {
  if constexpr (std::is_same_v<T, bool>) {
    v = !v;
  } else if constexpr (std::is_enum_v<T>) {
    // Flipping the lowest bit changes the value whatever it was: 0 becomes 1 and 5 becomes 4. The
    // result need not be a named enumerator, so it serves for comparison and not for a switch that
    // expects known names.
    v = static_cast<T>(static_cast<std::underlying_type_t<T>>(v) ^ 1);
  } else if constexpr (std::is_arithmetic_v<T>) {
    // The sum of a small type is worked out as int and cast back, so a std::uint8_t of 255 wraps
    // to 0, which still differs from the old value.
    v = static_cast<T>(v + 1);
  } else if constexpr (std::is_pointer_v<T> && std::is_function_v<std::remove_pointer_t<T>>) {
    // A pointer that is set becomes null; a null one gets the address of a function with the
    // matching signature.
    v = v ? nullptr : &fields_detail::Elsewhere<T>::Call;
  } else if constexpr (std::is_pointer_v<T>) {
    // The cast is needed because g_somewhere is a char and T may point to anything; the result is
    // there to be compared with null, not to be followed.
    v = v ? nullptr : reinterpret_cast<T>(&fields_detail::g_somewhere);
  } else if constexpr (requires {
                         v.empty();
                         v = "x";
                       }) {  // Text<N>, std::string
    // Only the step between empty and not empty is sure to change the text: "abc" becomes "", and
    // "" becomes "x". Writing "x" every time would leave a text that already holds "x" as it was.
    if (v.empty()) {
      v = "x";
    } else {
      v = "";
    }
  } else if constexpr (requires {
                         v.clear();
                         v.emplace_back();
                       }) {  // growing containers
    // An empty container gains one default element, so its element type must be constructible
    // without arguments. One with elements is emptied as a whole; its elements are not moved away
    // one by one.
    if (v.empty()) {
      v.emplace_back();
    } else {
      v.clear();
    }
  } else if constexpr (requires {
                         v.begin();
                         v.end();
                       }) {  // std::array
    // The size of an array is fixed, so its elements change instead. Handled as a record further
    // down, it would be held to kMaxFields elements. An array of no elements stays as it is.
    for (auto& e : v) MoveAway(e);
  } else if constexpr (std::is_aggregate_v<T>) {
    // FieldsOf yields references, so each call changes v itself, and the fold over the comma runs
    // them in declaration order. A record holding true, 7 and "" ends up with false, 8 and "x". A
    // field that is itself a record comes back to this branch, and a field of an unknown type
    // stops the build even when it lies deep inside.
    std::apply([](auto&... f) { (MoveAway(f), ...); }, FieldsOf(v));
  } else {
    // Reached by types that match no test above, such as a class with its own constructors and no
    // container or text interface. A branch for such a type has to go before this one.
    static_assert(fields_detail::kUnknown<T>, "MoveAway does not know this type: teach it");
  }
}

}  // namespace testsupport

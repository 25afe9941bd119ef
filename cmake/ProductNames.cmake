# product_name(VAR kName): the ASCII text of a name in product/names.h, where
# each of the product's names is spelled once (scripts read them the same way,
# scripts/product-names.sh).
function(product_name var name)
  file(STRINGS ${PROJECT_SOURCE_DIR}/product/names.h line REGEX "^inline constexpr auto ${name} = Spell<Char>\\(\"")
  if(NOT line MATCHES "Spell<Char>\\(\"([^\"]*)\"\\)")
    message(FATAL_ERROR "no ${name} in product/names.h")
  endif()
  set(${var} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

# The product's names for the scripts (sourced, not run), read from
# product/names.h, where each is spelled once:
#   GAME_EXE  MARKER_FILE  RECORD_KEY  RECORD_SECTION  RECORD_VALUE
# Run from the repository's root.

# The ASCII text of the name `$1` in product/names.h, C escapes undone.
product_name() {
  local text
  text=$(sed -n "s/^inline constexpr auto $1 = Spell<Char>(\"\(.*\)\");\$/\1/p" product/names.h)
  if [ -z "$text" ]; then
    echo "product-names.sh: no $1 in product/names.h" >&2
    return 1
  fi
  printf '%s' "${text//\\\\/\\}"
}

GAME_EXE=$(product_name kGameExecutable)
MARKER_FILE=$(product_name kMarkerFile)
RECORD_KEY=$(product_name kRecordKey)
RECORD_SECTION=$(product_name kRecordSection)
RECORD_VALUE=$(product_name kRecordValue)

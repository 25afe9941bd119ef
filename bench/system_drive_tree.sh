#!/usr/bin/env bash
# Makes a folder tree shaped like a Windows system drive, for the search
# benchmark: about 200,000 folders and 600,000 empty files. Many shallow
# folders with long names (the component store, driver and package folders),
# program trees a few levels deep, caches wide and deep, a few chains of
# nested packages near the path limit, and the user's own folders with
# Japanese names (all in code page 932). Every folder's listing pattern
# ("D:\\" + path + "\*.*") stays within MAX_PATH. The same tree every time.
#   bench/system_drive_tree.sh DIR      (DIR must not exist yet)
set -euo pipefail
dir=$1
[ ! -e "$dir" ] || { echo "$dir exists" >&2; exit 1; }
mkdir -p "$dir"
list=$(mktemp -d)
trap 'rm -rf "$list"' EXIT

LC_ALL=C awk -v DIRS="$list/dirs" -v FILES="$list/files" '
function rnd(n) { seed = (seed * 16807) % 2147483647; return seed % n }
function hex(n,   s) { s = ""; while (n-- > 0) s = s substr("0123456789abcdef", rnd(16) + 1, 1); return s }
function pick(list,   a, n) { n = split(list, a, " "); return a[rnd(n) + 1] }
# A folder (its parent made before it) with `k` files.
function folder(p, k,   i) {
    print p > DIRS
    folders++
    for (i = 0; i < k; i++) print p "/" pick(FILENAMES) i "." pick(EXTS) > FILES
}
# A program-like tree: up to `fan` subfolders per level, `depth` levels.
function tree(p, depth, fan, words,   i, n) {
    if (length(p) > LIMIT) return
    folder(p, rnd(7))
    if (depth == 0) return
    n = rnd(fan + 1)
    for (i = 0; i < n; i++) tree(p "/" pick(words) (i ? i : ""), depth - 1, fan, words)
}
# Wide and shallow: `n` folders of long generated names under `p`.
function store(p, n, kind,   i, name) {
    folder(p, 3)
    for (i = 0; i < n; i++) {
        if (kind == "sxs")
            name = pick("x86 amd64 wow64 msil") "_microsoft-windows-" pick(COMPONENTS) "-" pick(COMPONENTS) \
                   "_31bf3856ad364e35_10.0.19041." rnd(4000) "_" pick("none en-us ja-jp") "_" hex(16)
        else if (kind == "driver")
            name = pick(COMPONENTS) rnd(100) ".inf_amd64_" hex(16)
        else if (kind == "package")
            name = "Microsoft." pick(COMPONENTS) pick(COMPONENTS) "_" rnd(10) "." rnd(100) "." rnd(10000) ".0_x64__8wekyb3d8bbwe"
        else
            name = "{" toupper(hex(8) "-" hex(4) "-" hex(4) "-" hex(4) "-" hex(12)) "}"
        folder(p "/" name, 2 + rnd(5))
        if (kind == "package") {
            folder(p "/" name "/AC", 0); folder(p "/" name "/LocalCache", 1)
            folder(p "/" name "/LocalState", 2); folder(p "/" name "/Settings", 2)
            folder(p "/" name "/TempState", 0)
        }
    }
}
# A cache: `levels` levels of hex-named folders, `width` per level.
function cache(p, levels, width, digits,   i) {
    folder(p, levels ? 0 : 1 + rnd(4))
    if (levels == 0) return
    for (i = 0; i < width; i++) cache(p "/" sprintf("%0" digits "x", i), levels - 1, width, digits)
}
# Nested packages, as a package manager leaves them: a few packages hold
# packages of their own, and one chain runs as deep as the path limit allows.
function modules(p, top,   i, n, name) {
    folder(p, 0)
    n = top ? 40 + rnd(60) : 1 + rnd(4)
    for (i = 0; i < n; i++) {
        name = p "/" pick(PACKAGES) (i ? "-" i : "")
        if (length(name) > LIMIT - 30) return
        tree(name, 2, 3, "lib dist src test bin types esm cjs")
        if (i == 0 || rnd(10) == 0) modules(name "/node_modules", 0)
    }
}
BEGIN {
    seed = 20240611
    LIMIT = 236   # bytes of the path below the drive; UTF-8 takes more bytes than UTF-16 units
    FILENAMES = "data setup readme license config index module resources strings msvcp kernel lib app image cache"
    EXTS = "dll exe txt json xml dat bin ini mui manifest cat png js"
    COMPONENTS = "shell32 kernel-base user-interface networking-tcpip graphics-directx media-foundation " \
                 "international-core servicing-stack security-credui printing-spooler audio-engine " \
                 "bluetooth-stack storage-classpnp update-orchestrator search-indexer speech-runtime " \
                 "font-embedding remote-desktop hyper-v-vmms defender-antivirus photos-viewer"
    WORDS = "bin lib resources plugins locales data share modules assets config tools docs help " \
            "templates drivers runtime x64 x86 en-US ja-JP themes icons fonts scripts cache logs"
    PACKAGES = "lodash react webpack babel-core eslint typescript rxjs chalk commander debug semver " \
               "glob minimatch yargs axios express moment uuid core-js regenerator-runtime"
    JA = "ドキュメント 写真 音楽 ゲーム 設定 資料 仕事 会議 旅行 家族 保存 バックアップ 古い 新しいフォルダー 蒼環 " \
         "セーブデータ スクリーンショット 録画 壁紙 年賀状 請求書 見積書 議事録 素材"

    folder("$Recycle.Bin", 0); folder("$Recycle.Bin/S-1-5-21-1004336348-1177238915-682003330-1001", 2)
    folder("Windows", 12)
    store("Windows/WinSxS", 32000, "sxs")
    folder("Windows/System32", 40)
    for (i = 0; i < 160; i++) tree("Windows/System32/" pick(WORDS) i, 2, 4, WORDS)
    folder("Windows/System32/DriverStore", 1)
    store("Windows/System32/DriverStore/FileRepository", 2400, "driver")
    folder("Windows/SysWOW64", 30)
    for (i = 0; i < 120; i++) tree("Windows/SysWOW64/" pick(WORDS) i, 2, 3, WORDS)
    folder("Windows/assembly", 0)
    store("Windows/assembly/GAC_MSIL", 3000, "guid")
    folder("Windows/Installer", 2)
    store("Windows/Installer/Packages", 600, "guid")
    folder("Windows/servicing", 1)
    store("Windows/servicing/Packages", 1500, "sxs")

    folder("Program Files", 1)
    for (i = 0; i < 120; i++) tree("Program Files/" pick("Microsoft Adobe Google Mozilla NVIDIA Intel Realtek Steam Epic Vendor") " Product " i, 6, 5, WORDS)
    folder("Program Files (x86)", 1)
    for (i = 0; i < 90; i++) tree("Program Files (x86)/" pick("Microsoft Common Games Tools Vendor Steam") " App " i, 6, 5, WORDS)
    folder("ProgramData", 0)
    store("ProgramData/Package Cache", 1800, "guid")
    for (i = 0; i < 120; i++) tree("ProgramData/" pick(WORDS) " " i, 5, 4, WORDS)

    u = "Users/user"
    folder("Users", 1); folder("Users/Public", 1); folder(u, 3)
    folder(u "/AppData", 0); folder(u "/AppData/Local", 2); folder(u "/AppData/Roaming", 1)
    cache(u "/AppData/Local/npm-cache", 2, 64, 2)
    cache(u "/AppData/Local/pip-cache", 3, 16, 1)
    store(u "/AppData/Local/Packages", 700, "package")
    for (i = 0; i < 100; i++) tree(u "/AppData/Roaming/" pick(WORDS) " " i, 5, 4, WORDS)
    folder(u "/projects", 0)
    for (i = 0; i < 20; i++) {
        folder(u "/projects/app" i, 4)
        modules(u "/projects/app" i "/node_modules", 1)
    }
    # The user own folders, in Japanese.
    folder(u "/Documents", 2); folder(u "/Pictures", 1); folder(u "/Music", 0)
    for (i = 0; i < 300; i++) tree(u "/Documents/" pick(JA) i, 4, 4, JA)
    for (y = 2010; y <= 2024; y++) {
        folder(u "/Pictures/" y "年", 0)
        for (m = 1; m <= 12; m++) tree(u "/Pictures/" y "年/" m "月", 2, 6, JA)
    }
    for (i = 0; i < 200; i++) tree(u "/Music/" pick(JA) " アルバム" i, 2, 4, JA)
    folder("ゲーム", 0)
    for (i = 0; i < 50; i++) tree("ゲーム/" pick(JA) " " i, 4, 4, JA)
    printf "%d folders\n", folders > "/dev/stderr"
}' /dev/null
(cd "$dir" && xargs -d '\n' mkdir -p <"$list/dirs" && xargs -d '\n' touch <"$list/files")

# Sourced: where Debian's 64-bit Wine keeps its programs (/usr/bin/wine needs 32-bit Wine).
WINE=/usr/lib/wine/wine64
WINESERVER=/usr/lib/wine/wineserver

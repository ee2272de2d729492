#!/usr/bin/env bash
# man_page.sh CASKEREL: writes caskerel's manual page (roff) to standard output, made from the
# program's own help texts, so that the page says what the program does.
set -euo pipefail
program=$1
version=$("$program" --version | awk '{ print $2 }')

# Help text as it is, set in a literal block; roff's escape character and leading dots and
# quotes are made harmless.
literal() {
  printf '.nf\n'
  sed -e 's/\\/\\e/g' -e 's/^[.'"'"']/\\\&&/'
  printf '.fi\n'
}

cat <<ROFF
.TH CASKEREL 1 "" "caskerel $version" "User Commands"
.SH NAME
caskerel \\- build, list, extract and verify Caskerel installers for Windows
.SH SYNOPSIS
.B caskerel
[\\fB\\-q\\fR | \\fB\\-v\\fR] \\fISUBCOMMAND\\fR [\\fIOPTIONS\\fR]
.SH DESCRIPTION
ROFF
"$program" --help | literal
for command in init build list extract verify log; do
  printf '.SH "caskerel %s"\n' "$command"
  "$program" "$command" --help | literal
done
cat <<'ROFF'
.SH "EXIT STATUS"
0 on success; 1 for a usage error (an unknown option, a missing argument, an unfit value of an
option such as an unknown code page); 2 for bad data: an unfit manifest, source folder or stub, a damaged installer or log,
or an output that cannot be written.
.SH FILES
.TP
.I share/caskerel/caskerel-stub.exe
The installer stub that \fBcaskerel build\fR puts in front of every package, unless
\fB\-\-stub\fR names another.
.TP
.I share/caskerel/caskerel-uninstall.exe
The uninstaller that \fBcaskerel build\fR puts at the top of every package as
\fI__uninst.exe\fR, unless \fB\-\-no\-uninstaller\fR or \fBuninstaller = false\fR leaves it out.
Both are given the product's icon, version resource and code page in each installer.
Either is looked for beside the \fBcaskerel\fR program first.
ROFF

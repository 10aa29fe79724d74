# Helpers shared by the movie benchmarks (run.sh, program.sh): sourced.

median() { sort -n | awk '{v[NR]=$1} END {if (NR == 0) print "-"; else if (NR%2) print v[(NR+1)/2]; else printf "%.3f\n", (v[NR/2]+v[NR/2+1])/2}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (a == "-" || b + 0 == 0) print "-"; else printf "%.2f", a/b}'; }
# Ratios, one a line, as "median M, from LOW to HIGH".
spread() {
  local sorted; sorted=$(sort -n)
  [ -n "$sorted" ] || { echo "-"; return 0; }
  printf 'median %s, from %s to %s' "$(median <<<"$sorted")" "$(head -n1 <<<"$sorted")" "$(tail -n1 <<<"$sorted")"
}

# A pause without starting a process: a read that times out on a pipe
# nobody writes to.
exec {idle_fd}<> <(:)
nap() { read -r -t "$1" -u "$idle_fd" || true; }
ticks_per_second=$(getconf CLK_TCK)
# CPU ticks (user + system) a running process has used so far, with those of
# its children that have ended (the whole process tree, for a program whose
# children it waits for); nothing once it is gone. Read by the shell itself,
# so that sampling starts no process.
cpu_ticks() { # pid
  local stat fields
  { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
  read -r -a fields <<<"${stat##*) }"
  echo $((fields[11] + fields[12] + fields[13] + fields[14]))
}

# Keyed anti-join, the comparison point for newaddr:
#   mawk -f antijoin.awk PREVIOUS LATEST
# prints every line of LATEST whose key is the key of no line of PREVIOUS, each
# followed by CR LF. The key is every digit run that follows "id=", joined.
function key(s,    k) {
    k = ""
    while (match(s, /id=[0-9]+/)) {
        k = k substr(s, RSTART + 3, RLENGTH - 3)
        s = substr(s, RSTART + RLENGTH)
    }
    return k
}
BEGIN { RS = "\r\n|\r|\n"; ORS = "\r\n" }
NR == FNR { seen[key($0)]; next }
!(key($0) in seen) { print }

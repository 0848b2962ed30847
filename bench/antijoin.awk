# The same comparison as newaddr, keyed, in awk, for timing and memory:
#   mawk -f antijoin.awk PREVIOUS LATEST > NEW
# The key is the digit runs after each "id=", joined; CR LF lines keep their CR.
function key(s,   k, p) {
    k = ""
    while ((p = index(s, "id=")) > 0) {
        s = substr(s, p + 3)
        if (match(s, /^[0-9]+/))
            k = k substr(s, 1, RLENGTH)
    }
    return k
}
NR == FNR { seen[key($0)]; next }
!(key($0) in seen)

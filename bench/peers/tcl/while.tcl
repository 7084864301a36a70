# A while loop counting to n.
proc run {n} {
    set i 0
    while {$i < $n} {incr i}
    return $i
}
puts [run [lindex $argv 0]]

# Calls a procedure with one argument that does nothing, n times.
proc noop {x} {}
proc run {n} {
    set i 0
    for {set i 1} {$i <= $n} {incr i} {noop 1}
    return [expr {$i - 1}]
}
puts [run [lindex $argv 0]]

# Reads each element of a 10,000-element list of texts, reps times.
proc run {reps} {
    set v [lrepeat 10000 abc]
    set t ""
    for {set r 0} {$r < $reps} {incr r} {
        for {set i 0} {$i < 10000} {incr i} {set t [lindex $v $i]}
    }
    return [string length $t]
}
puts [run [lindex $argv 0]]

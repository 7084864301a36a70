# Grows a text to 100,000 characters one character at a time, reps times.
proc run {reps} {
    set s ""
    for {set r 0} {$r < $reps} {incr r} {
        set s ""
        for {set i 0} {$i < 100000} {incr i} {append s x}
    }
    return [string length $s]
}
puts [run [lindex $argv 0]]

tarnvale-input 1
set seed 3
window 540 960
@400
p d 1 270 888
@402
p u 1 270 888
@460
p d 1 270 685
@462
p u 1 270 685
end 660

# Prints in tick 5; in tick 10 calls a method that is misspelled, which
# pauses the game with the engine's method-missing report.
class Enemy
  def attack
    :attacked
  end
end

def tick args
  puts "from the game", "second line" if args.state.tick_count == 5
  Enemy.new.attak if args.state.tick_count == 10
end

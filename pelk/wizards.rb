module TARVIK
  # Packaging wizards for iOS and Itch, reached through `args.wizards`. Not built yet.
  class Wizards
  end
end

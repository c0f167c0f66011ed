# The real FFI::File listing and deleting below the base directory (the
# runner's scratch directory), as the source backup prunes its copies.
class FfiFileListingTest < HvTest
  def test_list_and_delete_root
    file = FFI::File.new
    assert file.write_root("listing/a_1.rb", "1")
    assert file.write_root("listing/a_2.rb", "2")
    assert_equal ["a_1.rb", "a_2.rb"], file.list_root("listing").sort
    assert_equal true, file.delete_root("listing/a_1.rb")
    assert_equal ["a_2.rb"], file.list_root("listing")
    assert_equal false, file.delete_root("listing/a_1.rb")
    assert_nil file.list_root("no_such_directory")
    assert_nil file.list_root("../")
    assert_equal false, file.delete_root("../listing/a_2.rb")
    assert_equal ["a_2.rb"], file.list_root("listing")
  end
end
